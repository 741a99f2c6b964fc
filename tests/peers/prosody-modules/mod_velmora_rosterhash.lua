-- The roster hash that the service's server reports to a signed-in user: the
-- version of the user's roster in Prosody's roster store, which changes with
-- every change of the roster, or "empty" for a roster never changed.
--
-- Switches for the tests, by the resource of the asking session:
--   "hasherror"   anywhere in it: the request is answered with an error
--   "silenthash"  anywhere in it: the request is never answered
local st = require "util.stanza";
local rostermanager = require "core.rostermanager";

local xmlns_rosterhash = "http://velmora.net/protocols/rosterhash";

local function switched(session, name)
	return session.resource ~= nil and session.resource:find(name, 1, true) ~= nil;
end

module:hook("iq-get/host/"..xmlns_rosterhash..":query", function (event)
	local session, stanza = event.origin, event.stanza;
	if session.type ~= "c2s" or not session.username then return; end
	if switched(session, "silenthash") then return true; end
	if switched(session, "hasherror") then
		session.send(st.error_reply(stanza, "cancel", "service-unavailable"));
		return true;
	end
	local roster = session.roster or rostermanager.load_roster(session.username, session.host);
	local version = roster and roster[false] and roster[false].version;
	session.send(st.reply(stanza):tag("query", { xmlns = xmlns_rosterhash })
		:tag("hash"):text(version and tostring(version) or "empty"):up());
	return true;
end);
