// The page's only way to the host: send(message). Messages sent before the
// channel is up wait in order and go as soon as it is.
(function () {
  "use strict";
  var waiting = [];
  var host = null;

  window.send = function (message) {
    var text = String(message);
    if (host) host.receive(text);
    else waiting.push(text);
  };

  function connect() {
    if (host || typeof qt === "undefined" || !qt.webChannelTransport) return false;
    new QWebChannel(qt.webChannelTransport, function (channel) {
      host = channel.objects.zaviroHost;
      var queued = waiting;
      waiting = [];
      for (var i = 0; i < queued.length; i++) host.receive(queued[i]);
    });
    return true;
  }

  if (!connect()) document.addEventListener("DOMContentLoaded", connect);
})();
