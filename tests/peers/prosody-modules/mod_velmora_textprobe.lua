-- What the server read of a message's text, for the tests of text that
-- must arrive as typed. The server writes a carriage return on to other
-- clients as it is, and their XML readers turn it into a line feed, so no
-- client can see whether the server read one; this module tells.
--
-- A chat message from a signed-in user to "textprobe@<host>" (no such
-- account) is answered, to the sending session, with a chat message from
-- that address whose body is the body the server read, each control
-- character and "%" written as "%" and two hexadecimal digits. Its "id" is
-- the message's id followed by "-read".
local st = require "util.stanza";
local jid_bare = require "util.jid".bare;

local probe = "textprobe@"..module.host;

module:hook("message/bare", function (event)
	local origin, stanza = event.origin, event.stanza;
	if jid_bare(stanza.attr.to) ~= probe then return; end
	if origin.type ~= "c2s" or not origin.username then return true; end
	local body = stanza:get_child_text("body");
	if not body then return true; end
	local read = body:gsub("[%c%%]", function (c) return ("%%%02X"):format(c:byte()); end);
	origin.send(st.message({ from = probe, to = origin.full_jid, type = "chat",
			id = (stanza.attr.id or "").."-read" })
		:tag("body"):text(read):up());
	return true;
end, 10);
