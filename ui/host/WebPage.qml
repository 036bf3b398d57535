import QtQuick
import QtWebEngine
import QtWebChannel

// The view of a local page. The host creates it when a page opens and
// destroys it when the page closes.
WebEngineView {
    id: view

    required property QtObject bridge
    signal pageLoaded(bool ok, string address)
    signal pageConsole(string text)

    anchors.fill: parent
    backgroundColor: "#FFFFFF"
    webChannel: channel
    settings.showScrollBars: false
    settings.javascriptCanOpenWindows: false
    settings.localContentCanAccessRemoteUrls: false

    WebChannel {
        id: channel
    }

    function runScript(code) {
        view.runJavaScript(code)
    }

    onLoadingChanged: function (request) {
        if (request.status === WebEngineView.LoadSucceededStatus)
            view.pageLoaded(true, request.url.toString())
        else if (request.status === WebEngineView.LoadFailedStatus)
            view.pageLoaded(false, request.url.toString())
    }

    onJavaScriptConsoleMessage: function (level, message, line, source) {
        view.pageConsole(source + ":" + line + ": " + message)
    }

    Component.onCompleted: {
        channel.registerObjects({ "zaviroHost": view.bridge })
        const library = WebEngine.script()
        library.name = "qwebchannel"
        library.sourceUrl = "qrc:///qtwebchannel/qwebchannel.js"
        library.injectionPoint = WebEngineScript.DocumentCreation
        library.worldId = WebEngineScript.MainWorld
        const send = WebEngine.script()
        send.name = "bridge"
        send.sourceUrl = Qt.resolvedUrl("bridge.js")
        send.injectionPoint = WebEngineScript.DocumentCreation
        send.worldId = WebEngineScript.MainWorld
        view.userScripts.collection = [library, send]
    }
}
