// Delivery marks of sent messages and files. These run in the transcript's
// own script world; the page calls them with ids it filled itself and with
// the states 0 (sending), 1 (accepted by the server), 2 (delivered) and
// 3 (failed).

function updateNotificationState(id, state) {
    var icon = document.getElementById(id + "img");
    var link = document.getElementById(id + "a");
    var block = document.getElementById(id + "div");
    if (!icon)
        return;
    var pictures = ["qrc:/controls/progress-indicator.gif", "qrc:/mdn/message-sent.png",
                    "qrc:/mdn/message-received.png"];
    if (state === 0 || state === 1 || state === 2) {
        icon.setAttribute("src", pictures[state]);
        icon.style.display = "table-cell";
        if (block)
            block.style.display = "table-cell";
        if (link)
            link.style.display = "none";
    } else if (state === 3) {
        icon.style.display = "none";
        if (link)
            link.style.display = "block";
        if (block)
            block.style.display = "table-cell";
    }
}

function updateFileNotificationState(id, state) {
    var icon = document.getElementById(id + "img");
    if (!icon)
        return;
    icon.setAttribute("src", state === 1 ? "qrc:/mdn/message-sent.png" : "qrc:/mdn/message-received.png");
    icon.style.display = "inline";
}

// The retry link of a failed message: the link goes and the message row is
// struck through; the link's address then reaches the application.
function deleteMessage(link) {
    link.style.display = "none";
    var block = link.parentNode;
    if (block && block.parentNode)
        block.parentNode.style.textDecoration = "line-through";
}
