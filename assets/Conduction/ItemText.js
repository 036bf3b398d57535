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
    // Images inline or from the content server; nothing else is fetched.
    ALLOWED_URI_REGEXP: /^(?:https?:\/\/|data:image\/(?:png|jpeg|gif|webp);base64,)/i,
    ALLOW_DATA_ATTR: false,
    ALLOW_ARIA_ATTR: false,
    SANITIZE_NAMED_PROPS: true,
    KEEP_CONTENT: true
  };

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
  if (window.DOMPurify && DOMPurify.isSupported) {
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
    if (!window.DOMPurify || !DOMPurify.isSupported) {
      // Without the sanitiser the text is shown as plain text, never as markup.
      var div = document.createElement("div");
      div.textContent = text;
      return div.innerHTML;
    }
    return DOMPurify.sanitize(text, CONFIG);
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
