// The transcript page's own script. It runs in a world of its own (the
// page's content policy lets no other script run) and takes its work from
// the application through the web channel object "transcript": batches of
// operations, each carrying data only. Entries are built by filling the
// transcript's templates: a value becomes text nodes, links, pictures and
// line breaks, or an attribute value, and is never parsed as markup.
(function () {
    "use strict";

    var PLACEHOLDER = /\{([A-Za-z][A-Za-z-]*)\}/g;
    var LINK_SCHEMES = /^(https?|filestore|file):/i;
    var EMOTICON_NAME = /^[A-Za-z]+$/;

    var bridge = null;
    var templates = {};
    var heldDeliveryIds = new Set();
    var heldFileIds = new Set();
    var pinned = true;
    var storedScroll = null;
    var violations = 0;
    var scrollReportQueued = false;

    document.addEventListener("securitypolicyviolation", function () {
        violations += 1;
    });

    function classOf(element) {
        return (element && element.getAttribute("class")) || "";
    }

    function hasOwn(object, name) {
        return Object.prototype.hasOwnProperty.call(object, name);
    }

    // ------------------------------------------------------------ templates

    // The path of child indexes from the template's root to a node.
    function pathOf(root, node) {
        var path = [];
        while (node !== root) {
            var index = 0;
            for (var sibling = node.previousSibling; sibling; sibling = sibling.previousSibling)
                index += 1;
            path.unshift(index);
            node = node.parentNode;
        }
        return path;
    }

    function nodeAt(root, path) {
        var node = root;
        for (var i = 0; i < path.length; i += 1)
            node = node.childNodes[path[i]];
        return node;
    }

    // Splits every text node around its placeholders, so that each
    // placeholder is a text node of its own.
    function isolatePlaceholders(root) {
        var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
        var texts = [];
        for (var node = walker.nextNode(); node; node = walker.nextNode())
            texts.push(node);
        texts.forEach(function (text) {
            var data = text.data;
            PLACEHOLDER.lastIndex = 0;
            if (!PLACEHOLDER.test(data))
                return;
            var pieces = [];
            var from = 0;
            data.replace(PLACEHOLDER, function (match, name, at) {
                if (at > from)
                    pieces.push(data.slice(from, at));
                pieces.push(match);
                from = at + match.length;
                return match;
            });
            if (from < data.length)
                pieces.push(data.slice(from));
            var parent = text.parentNode;
            pieces.forEach(function (piece) {
                parent.insertBefore(document.createTextNode(piece), text);
            });
            parent.removeChild(text);
        });
    }

    function compile(html) {
        var holder = document.createElement("template");
        holder.innerHTML = html;
        var root = holder.content;
        // Whitespace between the template's top-level elements means
        // nothing; handlers in markup could not run anyway.
        Array.prototype.slice.call(root.childNodes).forEach(function (node) {
            if (node.nodeType === Node.TEXT_NODE && !node.data.trim())
                root.removeChild(node);
        });
        root.querySelectorAll("*").forEach(function (element) {
            Array.prototype.slice.call(element.attributes).forEach(function (attribute) {
                if (/^on/i.test(attribute.name))
                    element.removeAttribute(attribute.name);
            });
        });
        isolatePlaceholders(root);
        var slots = [];
        var walker = document.createTreeWalker(root, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
        for (var node = walker.nextNode(); node; node = walker.nextNode()) {
            if (node.nodeType === Node.TEXT_NODE) {
                var whole = /^\{([A-Za-z][A-Za-z-]*)\}$/.exec(node.data);
                if (whole)
                    slots.push({ path: pathOf(root, node), name: whole[1] });
                continue;
            }
            for (var i = 0; i < node.attributes.length; i += 1) {
                var attribute = node.attributes[i];
                PLACEHOLDER.lastIndex = 0;
                if (PLACEHOLDER.test(attribute.value))
                    slots.push({ path: pathOf(root, node), attribute: attribute.name, pattern: attribute.value });
            }
        }
        // Attributes with placeholders are set only when filled: a copy's
        // picture must not start loading its template's address.
        slots.forEach(function (slot) {
            if (slot.attribute)
                nodeAt(root, slot.path).removeAttribute(slot.attribute);
        });
        return { root: root, slots: slots };
    }

    // ---------------------------------------------------------------- values

    function textOf(value) {
        if (typeof value === "string")
            return value;
        var text = "";
        (value || []).forEach(function (part) {
            if (part[0] === "t")
                text += part[1];
            else if (part[0] === "a")
                text += part[2];
        });
        return text;
    }

    function nodesOf(value) {
        var fragment = document.createDocumentFragment();
        if (typeof value === "string") {
            fragment.appendChild(document.createTextNode(value));
            return fragment;
        }
        (value || []).forEach(function (part) {
            switch (part[0]) {
            case "t":
                fragment.appendChild(document.createTextNode(String(part[1])));
                break;
            case "a": {
                var href = String(part[1]);
                if (!LINK_SCHEMES.test(href)) {
                    fragment.appendChild(document.createTextNode(String(part[2])));
                    break;
                }
                var link = document.createElement("a");
                link.setAttribute("href", href);
                link.setAttribute("target", "blank");
                link.textContent = String(part[2]);
                fragment.appendChild(link);
                break;
            }
            case "e": {
                var name = String(part[1]);
                if (!EMOTICON_NAME.test(name))
                    break;
                var picture = document.createElement("img");
                picture.setAttribute("src", "qrc:/chat/emoticons/" + name + ".png");
                fragment.appendChild(picture);
                break;
            }
            case "n":
                fragment.appendChild(document.createElement("br"));
                break;
            default:
                break;
            }
        });
        return fragment;
    }

    // A copy of the template with every placeholder the values name filled
    // once; the others stay as they stand.
    function instantiate(name, values) {
        var template = hasOwn(templates, name) ? templates[name] : null;
        if (!template)
            return null;
        var copy = document.importNode(template.root, true);
        var nodes = template.slots.map(function (slot) {
            return nodeAt(copy, slot.path);
        });
        template.slots.forEach(function (slot, i) {
            var node = nodes[i];
            if (slot.attribute) {
                node.setAttribute(slot.attribute, slot.pattern.replace(PLACEHOLDER, function (match, key) {
                    return hasOwn(values, key) ? textOf(values[key]) : match;
                }));
            } else if (hasOwn(values, slot.name)) {
                node.parentNode.replaceChild(nodesOf(values[slot.name]), node);
            }
        });
        return copy;
    }

    function build(entry) {
        if (!entry)
            return null;
        if (entry.kind === "more") {
            var block = document.createElement("div");
            block.setAttribute("class", "showMore");
            var link = document.createElement("a");
            link.setAttribute("href", "history:more");
            link.setAttribute("title", String(entry.title || ""));
            link.textContent = String(entry.text || "");
            block.appendChild(link);
            var fragment = document.createDocumentFragment();
            fragment.appendChild(block);
            return fragment;
        }
        var values = entry.values || {};
        var copy = instantiate(String(entry.template || ""), values);
        if (!copy)
            return null;
        if (entry.kind === "file" && entry.fileId) {
            // The file's delivery icon, in a span after the time.
            var time = copy.querySelector(".systemtime");
            if (time) {
                var span = document.createElement("span");
                var icon = document.createElement("img");
                icon.setAttribute("id", entry.fileId + "img");
                span.appendChild(icon);
                time.parentNode.insertBefore(span, time.nextSibling);
                heldFileIds.add(String(entry.fileId));
            }
        }
        if (entry.wallpaper) {
            copy.querySelectorAll("[class]").forEach(function (element) {
                if (classOf(element) === "invisiblenonimagebubble")
                    element.setAttribute("class", "nonimagebubble");
            });
        }
        if (hasOwn(values, "deliveryId") && textOf(values.deliveryId))
            heldDeliveryIds.add(textOf(values.deliveryId));
        return copy;
    }

    // ------------------------------------------------------------ scrolling

    function scroller() {
        return document.scrollingElement || document.documentElement;
    }

    function scrollMax() {
        var element = scroller();
        return Math.max(0, element.scrollHeight - element.clientHeight);
    }

    function atBottom() {
        return scroller().scrollTop >= scrollMax() - 1;
    }

    function toBottom() {
        scroller().scrollTop = scrollMax();
    }

    function reportScroll() {
        scrollReportQueued = false;
        if (bridge)
            bridge.scrolled(Math.round(scroller().scrollTop), Math.round(scrollMax()));
    }

    function queueScrollReport() {
        if (scrollReportQueued)
            return;
        scrollReportQueued = true;
        setTimeout(reportScroll, 20);
    }

    window.addEventListener("scroll", function () {
        pinned = atBottom();
        queueScrollReport();
    }, { passive: true });

    window.addEventListener("resize", function () {
        if (pinned)
            toBottom();
        queueScrollReport();
    });

    // Pictures that arrive late grow the page: a reader at the bottom stays
    // there.
    new ResizeObserver(function () {
        if (pinned)
            toBottom();
        queueScrollReport();
    }).observe(document.body);

    // ----------------------------------------------------------- operations

    // What a batch did at either end, for the scrolling after it.
    var batch = null;

    function keepPlaceAtTop() {
        if (batch.anchor !== undefined)
            return;
        var first = document.body.firstElementChild;
        batch.anchor = first;
        batch.anchorTop = first ? first.getBoundingClientRect().top : 0;
    }

    var operations = {
        insertTopLevel: function (entry, cls, atTheTop) {
            var fragment = build(entry);
            if (!fragment)
                return;
            var body = document.body;
            if (atTheTop) {
                keepPlaceAtTop();
                body.insertBefore(fragment, body.firstChild);
                if (cls)
                    body.firstElementChild.setAttribute("class", String(cls));
            } else {
                body.appendChild(fragment);
                batch.grewAtBottom = true;
                if (cls)
                    body.lastElementChild.setAttribute("class", String(cls));
            }
        },

        insertChild: function (entry, atTheTop) {
            var body = document.body;
            var target;
            if (atTheTop) {
                var first = body.firstElementChild;
                target = first && first.firstElementChild;
                target = target && target.nextElementSibling;
                if (target && classOf(target) === "arrowl")
                    target = target.nextElementSibling;
            } else {
                var last = body.lastElementChild;
                target = last && last.lastElementChild;
                target = target && target.previousElementSibling;
                if (target && classOf(target) === "arrowr")
                    target = target.previousElementSibling;
            }
            if (!target)
                return;
            var fragment = build(entry);
            if (!fragment)
                return;
            var rule = document.createElement("hr");
            if (!atTheTop) {
                target.appendChild(rule);
                target.appendChild(fragment);
                batch.grewAtBottom = true;
                return;
            }
            keepPlaceAtTop();
            var head = target.firstElementChild;
            if (classOf(target) === "bubblei" && head && classOf(head) === "usersays") {
                target.insertBefore(rule, head.nextSibling);
                target.insertBefore(fragment, head.nextSibling);
            } else {
                target.insertBefore(rule, target.firstChild);
                target.insertBefore(fragment, target.firstChild);
            }
        },

        removeShowMore: function () {
            var first = document.body.firstElementChild;
            if (first && classOf(first) === "showMore")
                first.remove();
        },

        removeOffTheRecord: function () {
            document.body.querySelectorAll('div[class="offTheRecord"]').forEach(function (element) {
                element.remove();
            });
        },

        clear: function () {
            document.body.textContent = "";
        },

        reloadAvatars: function (counter) {
            document.body.querySelectorAll("img[avatar]").forEach(function (picture) {
                var address = (picture.getAttribute("src") || "").replace(/\?v=\d+$/, "");
                picture.setAttribute("src", address + "?v=" + Number(counter));
            });
        },

        wallpaper: function (hasWallpaper) {
            var from = hasWallpaper ? "invisiblenonimagebubble" : "nonimagebubble";
            var to = hasWallpaper ? "nonimagebubble" : "invisiblenonimagebubble";
            document.body.querySelectorAll("div").forEach(function (element) {
                if (classOf(element) === from)
                    element.setAttribute("class", to);
            });
            // With a wallpaper the body has no colour of its own: the
            // picture lies behind it (wallpaperPicture).
            document.documentElement.classList.toggle("wallpaper", !!hasWallpaper);
        },

        // The wallpaper as the page's own background: only a picture the
        // panel stored for it, or none.
        wallpaperPicture: function (address) {
            var picture = typeof address === "string" && /^avatar:wallpaper_[0-9]+\.png$/.test(address) ? address : "";
            // Outside the body, whose children are the entries.
            var layer = document.getElementById("wallpaper");
            if (!picture) {
                if (layer)
                    layer.remove();
                return;
            }
            if (!layer) {
                layer = document.createElement("div");
                layer.id = "wallpaper";
                document.documentElement.appendChild(layer);
            }
            layer.style.backgroundImage = 'url("' + picture + '")';
        },

        notification: function (id, state) {
            id = String(id);
            if (heldDeliveryIds.has(id) && state >= 0 && state <= 3)
                updateNotificationState(id, state);
        },

        fileNotification: function (id, state) {
            id = String(id);
            if (heldFileIds.has(id) && state >= 0 && state <= 3)
                updateFileNotificationState(id, state);
        },

        scrollToBottom: function () {
            batch.toBottom = true;
        },

        storeScroll: function (offset) {
            storedScroll = { x: scroller().scrollLeft, y: scroller().scrollTop + Number(offset) };
        },

        restoreScroll: function () {
            if (storedScroll)
                batch.restore = storedScroll;
        },

        inspect: function (ticket, selector) {
            batch.inspections.push([ticket, String(selector)]);
        }
    };

    function describe(selector) {
        var elements = [];
        var found = [];
        try {
            found = document.querySelectorAll(selector);
        } catch (error) {
            found = [];
        }
        found.forEach(function (element) {
            var attributes = {};
            for (var i = 0; i < element.attributes.length; i += 1)
                attributes[element.attributes[i].name] = element.attributes[i].value;
            var style = getComputedStyle(element);
            var box = element.getBoundingClientRect();
            var children = [];
            for (var child = element.firstElementChild; child; child = child.nextElementSibling)
                children.push(child.localName + (classOf(child) ? "." + classOf(child) : ""));
            elements.push({
                tag: element.localName,
                "class": classOf(element),
                id: element.getAttribute("id") || "",
                text: element.textContent,
                attributes: attributes,
                children: children,
                display: style.display,
                decoration: style.textDecorationLine,
                naturalWidth: element.naturalWidth === undefined ? -1 : element.naturalWidth,
                complete: element.complete === undefined ? true : element.complete,
                x: box.left,
                y: box.top,
                width: box.width,
                height: box.height
            });
        });
        var topLevel = [];
        for (var node = document.body.firstElementChild; node; node = node.nextElementSibling)
            topLevel.push(classOf(node));
        return {
            title: document.title,
            url: location.href,
            violations: violations,
            topLevel: topLevel,
            scrollTop: Math.round(scroller().scrollTop),
            scrollMax: Math.round(scrollMax()),
            viewHeight: scroller().clientHeight,
            elements: elements
        };
    }

    function apply(last, list) {
        var wasPinned = pinned;
        batch = { grewAtBottom: false, toBottom: false, restore: null, inspections: [] };
        (list || []).forEach(function (operation) {
            var name = operation[0];
            if (!hasOwn(operations, name))
                return;
            try {
                operations[name].apply(null, operation.slice(1));
            } catch (error) {
                bridge.pageError(name + ": " + error);
            }
        });
        // The scrolling of the batch, in the same task as its insertions: a
        // reader at the bottom stays there, any other keeps the place.
        var grewAtTop = batch.anchor !== undefined;
        if (batch.toBottom || (wasPinned && (batch.grewAtBottom || grewAtTop))) {
            toBottom();
        } else if (batch.anchor && batch.anchor.isConnected) {
            var moved = batch.anchor.getBoundingClientRect().top - batch.anchorTop;
            if (moved)
                scroller().scrollTop += moved;
        }
        if (batch.restore) {
            scroller().scrollLeft = batch.restore.x;
            scroller().scrollTop = batch.restore.y;
        }
        pinned = atBottom();
        var inspections = batch.inspections;
        batch = null;
        inspections.forEach(function (inspection) {
            bridge.inspected(inspection[0], describe(inspection[1]));
        });
        bridge.applied(last, Math.round(scroller().scrollTop), Math.round(scrollMax()));
    }

    // ---------------------------------------------------------------- links

    // Every link reaches the application; the page itself never follows one.
    function onActivation(event) {
        var target = event.target;
        if (target && target.nodeType !== Node.ELEMENT_NODE)
            target = target.parentElement;
        var link = target && target.closest ? target.closest("a[href]") : null;
        if (!link)
            return;
        event.preventDefault();
        if (event.type !== "click" || event.button !== 0)
            return;
        if (classOf(link.parentElement) === "delivery")
            deleteMessage(link);
        if (bridge)
            bridge.linkActivated(link.getAttribute("href"));
    }
    // A sender whose picture is not stored gets an empty answer: the picture
    // stays out of sight rather than showing as broken, until a reload
    // brings one.
    document.addEventListener("error", function (event) {
        var target = event.target;
        if (target && target.tagName === "IMG" && target.hasAttribute("avatar"))
            target.setAttribute("missing", "");
    }, true);
    document.addEventListener("load", function (event) {
        var target = event.target;
        if (target && target.tagName === "IMG" && target.hasAttribute("avatar"))
            target.removeAttribute("missing");
    }, true);
    document.addEventListener("click", onActivation, true);
    document.addEventListener("auxclick", onActivation, true);
    document.addEventListener("dragstart", function (event) {
        event.preventDefault();
    }, true);

    // ----------------------------------------------------------------- start

    new QWebChannel(qt.webChannelTransport, function (channel) {
        bridge = channel.objects.transcript;
        var sources = bridge.templates || {};
        Object.keys(sources).forEach(function (name) {
            templates[name] = compile(String(sources[name]));
        });
        bridge.apply.connect(apply);
        bridge.pageReady();
    });
}());
