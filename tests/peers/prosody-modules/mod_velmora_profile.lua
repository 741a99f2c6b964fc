-- The profile request to a user's address ("http://jabber.org/protocol/profile"
-- at the user's bare JID), which the service's server answers for its users,
-- also the user's own profile asked by the user.
-- Here the user answers it: the request goes on to a session of the user
-- whose resource contains "answersprofile", and that session's answer (or
-- error) comes back to the asker from the user's bare JID, as from the
-- server. A user without such a session gets the server's usual
-- "service-unavailable".
local st = require "util.stanza";
local jid_split = require "util.jid".split;
local new_id = require "util.id".medium;

local bare_sessions = prosody.bare_sessions;

local function answering_session(bare)
	local user = bare_sessions[bare];
	if not user then return nil; end
	for resource, session in pairs(user.sessions or {}) do
		if resource:find("answersprofile", 1, true) then
			return session;
		end
	end
	return nil;
end

local function hand_on(event)
	local origin, stanza = event.origin, event.stanza;
	local node, host = jid_split(stanza.attr.to);
	if not stanza.attr.to then
		-- The user's own address, which the router takes off.
		node, host = origin.username, origin.host;
	end
	if not node then return; end
	local target = answering_session(node .. "@" .. host);
	if not target or target == origin then return; end
	local request = st.iq({ type = "get", from = module.host, to = target.full_jid, id = new_id() })
		:add_child(st.clone(stanza.tags[1]));
	module:send_iq(request, nil, 20):next(function (answer)
		local reply = st.reply(stanza);
		for _, child in ipairs(answer.stanza.tags) do
			reply:add_child(st.clone(child));
		end
		origin.send(reply);
	end, function (err)
		local condition = type(err) == "table" and err.condition or "service-unavailable";
		origin.send(st.error_reply(stanza, "cancel", condition));
	end);
	return true;
end

module:hook("iq-get/bare/http://jabber.org/protocol/profile:profile", hand_on);
-- The own profile: after mod_velmora_account's "silentprofile" switch.
module:hook("iq-get/self/http://jabber.org/protocol/profile:profile", hand_on, -1);
