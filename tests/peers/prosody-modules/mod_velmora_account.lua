-- The service's account data at the server's own domain, as its server
-- answers a signed-in user (in-band registration, XEP-0077): the user name,
-- e-mail address and full name, and a password change through Prosody's
-- user store. The password is never given back: Prosody keeps only its hash.
--
-- Switches for the tests, by the resource of the asking session:
--   "refuseaccount"  anywhere in it: the account data are refused
--   "silentaccount"  anywhere in it: a change is never answered (nor made)
--   "refusepassword" anywhere in it: a password change is refused
--   "silentprofile"  anywhere in it: the profile request to the user's own
--                    address is never answered
local st = require "util.stanza";
local usermanager = require "core.usermanager";
local nodeprep = require "util.encodings".stringprep.nodeprep;

local store = module:open_store("velmora_account");

local function switched(session, name)
	return session.resource ~= nil and session.resource:find(name, 1, true) ~= nil;
end

module:add_feature("jabber:iq:register");

module:hook("iq/host/jabber:iq:register:query", function (event)
	local session, stanza = event.origin, event.stanza;
	if session.type ~= "c2s" or not session.username then return; end
	local query = stanza.tags[1];
	local data = store:get(session.username) or {};
	if stanza.attr.type == "get" then
		if switched(session, "refuseaccount") then
			session.send(st.error_reply(stanza, "auth", "not-allowed"));
			return true;
		end
		local reply = st.reply(stanza):tag("query", { xmlns = "jabber:iq:register" })
			:tag("registered"):up()
			:tag("username"):text(session.username):up();
		if data.email then reply:tag("email"):text(data.email):up(); end
		if data.name then reply:tag("name"):text(data.name):up(); end
		session.send(reply);
		return true;
	end
	if stanza.attr.type ~= "set" then return; end
	if switched(session, "silentaccount") then return true; end
	local username = query:get_child_text("username");
	if not username or nodeprep(username) ~= session.username then
		session.send(st.error_reply(stanza, "modify", "bad-request"));
		return true;
	end
	local password = query:get_child_text("password");
	if password and switched(session, "refusepassword") then
		session.send(st.error_reply(stanza, "cancel", "not-allowed"));
		return true;
	end
	if password then
		if password == "" or not usermanager.set_password(session.username, password, session.host, session.resource) then
			session.send(st.error_reply(stanza, "modify", "not-acceptable"));
			return true;
		end
	end
	data.email = query:get_child_text("email");
	data.name = query:get_child_text("name");
	store:set(session.username, data);
	session.send(st.reply(stanza));
	return true;
end);

module:hook("iq-get/self/http://jabber.org/protocol/profile:profile", function (event)
	if switched(event.origin, "silentprofile") then return true; end
end);
