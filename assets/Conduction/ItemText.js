// Item texts come from the server as formatted HTML. Only formatting,
// images, tables and math markup survive; scripts, event handlers, forms,
// links, frames and styles never reach a page that can message the program.
(function () {
  "use strict";

  var TAGS = [
    "p", "br", "b", "strong", "i", "em", "u", "s", "sub", "sup", "span", "div", "small", "mark",
    "ul", "ol", "li", "blockquote", "hr", "pre", "code", "h3", "h4", "h5", "h6",
    "table", "thead", "tbody", "tfoot", "tr", "th", "td", "caption", "colgroup", "col", "img",
    "math", "mi", "mn", "mo", "ms", "mtext", "mrow", "msup", "msub", "msubsup", "mfrac", "msqrt",
    "mroot", "mtable", "mtr", "mtd", "mover", "munder", "munderover", "mspace", "mstyle",
    "mpadded", "mphantom", "menclose", "semantics"
  ];
  var ATTRS = [
    "dir", "lang", "title", "colspan", "rowspan", "scope", "src", "alt", "width", "height",
    "mathvariant", "display", "displaystyle", "stretchy", "fence", "separator", "accent",
    "accentunder", "notation", "linethickness", "columnalign", "rowalign", "lspace", "rspace"
  ];
  var CONFIG = {
    ALLOWED_TAGS: TAGS,
    ALLOWED_ATTR: ATTRS,
    // Images inline or from the content server (checked by the hook below);
    // nothing else is fetched.
    ALLOWED_URI_REGEXP: /^(?:https?:\/\/|data:image\/(?:png|jpeg|gif|webp);base64,)/i,
    ALLOW_DATA_ATTR: false,
    ALLOW_ARIA_ATTR: false,
    SANITIZE_NAMED_PROPS: true,
    KEEP_CONTENT: true
  };

  // Bounds that keep a hostile or broken item from stalling the page: the
  // markup the sanitiser is given, the characters of text shown, and the
  // longest run without a break opportunity the line breaker has to cut.
  var MAX_MARKUP = 1000000;
  var MAX_TEXT = 20000;
  var LONGEST_RUN = 40;
  var TOO_LONG = "هذا النص أطول مما يمكن عرضه.";
  var CUT = " … (بقية النص أطول مما يمكن عرضه)";
  var RUN = new RegExp("[^\\s\u200B\u200C]{" + LONGEST_RUN + "}(?=[^\\s\u200B\u200C])", "g");

  // Cuts the text of `root` after MAX_TEXT characters and cuts long runs
  // every LONGEST_RUN characters with a zero-width non-joiner (the shaper's
  // run ends there) and a zero-width space (a line may break there), so a
  // line break never has to reshape a giant word.
  function boundText(root) {
    var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    var left = MAX_TEXT;
    var cut = false;
    var node;
    var empty = [];
    while ((node = walker.nextNode())) {
      if (left <= 0) {
        empty.push(node);
        continue;
      }
      var data = node.data;
      if (data.length > left) {
        data = data.slice(0, left);
        cut = true;
      }
      left -= data.length;
      node.data = data.replace(RUN, "$&\u200C\u200B");
    }
    for (var i = 0; i < empty.length; i++) empty[i].data = "";
    if (cut || empty.length > 0) root.appendChild(document.createTextNode(CUT));
  }

  // The content server's origin ("http://host:port"), which the program's
  // bridge publishes; without it only inline images are shown.
  function fromContentServer(address) {
    if (/^data:image\//i.test(address)) return true;
    var origin = typeof window.zaviroContentOrigin === "string" ? window.zaviroContentOrigin : "";
    if (origin === "") return false;
    try {
      return new URL(address).origin === origin;
    } catch (e) {
      return false;
    }
  }
  // Styles never reach the page, but the content server writes a fraction as
  // spans with these fixed styles: each known style becomes the page's own
  // class for it (in the pages' style sheets); any other style is dropped.
  var KNOWN_STYLES = {
    "display:inline-block;vertical-align:middle;text-align:center": "item-fraction",
    "display:block;border-bottom:solid thin": "item-numerator",
    "display:block": "item-denominator"
  };
  var styled = new WeakMap();
  function knownClass(style) {
    var key = String(style).toLowerCase().split(";").map(function (declaration) {
      return declaration.split(":").map(function (part) {
        return part.trim().replace(/\s+/g, " ");
      }).join(":");
    }).filter(Boolean).join(";");
    return Object.prototype.hasOwnProperty.call(KNOWN_STYLES, key) ? KNOWN_STYLES[key] : null;
  }

  var hooked = false;
  function hookImages() {
    if (hooked) return;
    hooked = true;
    DOMPurify.addHook("uponSanitizeAttribute", function (node, data) {
      if (data.attrName === "src" && !fromContentServer(data.attrValue)) data.keepAttr = false;
    });
    DOMPurify.addHook("beforeSanitizeAttributes", function (node) {
      if (node.nodeName === "SPAN" && node.hasAttribute("style")) {
        var name = knownClass(node.getAttribute("style"));
        if (name) styled.set(node, name);
      }
    });
    DOMPurify.addHook("afterSanitizeAttributes", function (node) {
      var name = styled.get(node);
      if (name) node.setAttribute("class", name);
    });
  }

  // The text as safe markup; "" for anything that is not a string.
  window.sanitizeItemText = function (text) {
    if (typeof text !== "string" || text === "") return "";
    var body;
    if (text.length > MAX_MARKUP) {
      body = document.createElement("div");
      body.textContent = TOO_LONG;
    } else if (!window.DOMPurify || !DOMPurify.isSupported) {
      // Without the sanitiser the text is shown as plain text, never as markup.
      body = document.createElement("div");
      body.textContent = text;
    } else {
      hookImages();
      body = DOMPurify.sanitize(text, Object.assign({ RETURN_DOM: true }, CONFIG));
    }
    boundText(body);
    return body.innerHTML;
  };

  // Fills `element` with the sanitised text.
  window.setItemText = function (element, text) {
    element.innerHTML = window.sanitizeItemText(text);
    var images = element.querySelectorAll("img");
    for (var i = 0; i < images.length; i++) {
      if (!images[i].hasAttribute("alt")) images[i].setAttribute("alt", "صورة من نص السؤال");
      images[i].setAttribute("referrerpolicy", "no-referrer");
    }
    var maths = element.querySelectorAll("math");
    for (var j = 0; j < maths.length; j++) maths[j].setAttribute("dir", "ltr");
  };
})();
