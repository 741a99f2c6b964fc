-- The service server's acknowledgement of a chat message that asks for a
-- delivery receipt: once the server has taken a message from a signed-in
-- user to an existing account of this host, the sender gets
--   <message from='<recipient's bare JID>' type='chat'>
--     <on-sender-server xmlns='urn:xmpp:receipts' id='<the message's id>'/>
--   </message>
-- Bounces, messages without "id" and messages to unknown accounts get none.
--
-- Switch for the tests, by the resource of the sending session:
--   "noack"  anywhere in it: no acknowledgement at all
local st = require "util.stanza";
local jid_split = require "util.jid".split;
local jid_bare = require "util.jid".bare;
local usermanager = require "core.usermanager";

local xmlns_receipts = "urn:xmpp:receipts";

local function switched(session, name)
	return session.resource ~= nil and session.resource:find(name, 1, true) ~= nil;
end

module:hook("pre-message/bare", function (event) return module:fire_event("velmora-receipt", event); end, 10);
module:hook("pre-message/full", function (event) return module:fire_event("velmora-receipt", event); end, 10);

module:hook("velmora-receipt", function (event)
	local origin, stanza = event.origin, event.stanza;
	if origin.type ~= "c2s" or not origin.username or switched(origin, "noack") then return; end
	local kind = stanza.attr.type or "normal";
	if kind ~= "chat" and kind ~= "normal" then return; end
	local id = stanza.attr.id;
	if not id or not stanza:get_child("request", xmlns_receipts) then return; end
	local to = stanza.attr.to;
	if not to then return; end
	local node, host = jid_split(to);
	if not node or host ~= module.host or not usermanager.user_exists(node, host) then return; end
	origin.send(st.message({ from = jid_bare(to), to = origin.full_jid, type = "chat" })
		:tag("on-sender-server", { xmlns = xmlns_receipts, id = id }):up());
end);
