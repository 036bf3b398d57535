import QtQuick
import QtWebEngine
import QtWebChannel

// The view of a local page. The host creates it when a page opens and
// destroys it when the page closes.
WebEngineView {
    id: view

    required property QtObject bridge
    // The one page this view shows; every other address is refused.
    required property url page
    // The origin item images may come from ("" for inline images only).
    property string contentOrigin: ""
    signal pageLoaded(bool ok, string address)
    signal pageConsole(string text)

    anchors.fill: parent
    backgroundColor: "#FFFFFF"
    webChannel: channel
    settings.showScrollBars: false
    settings.javascriptCanOpenWindows: false
    settings.localContentCanAccessRemoteUrls: false

    onNavigationRequested: function (request) {
        if (request.url === view.page)
            request.accept()
        else
            request.reject()
    }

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
        const origin = WebEngine.script()
        origin.name = "contentOrigin"
        origin.sourceCode = "Object.defineProperty(window, 'zaviroContentOrigin', {value: "
            + JSON.stringify(view.contentOrigin) + ", writable: false, configurable: false});"
        origin.injectionPoint = WebEngineScript.DocumentCreation
        origin.worldId = WebEngineScript.MainWorld
        view.userScripts.collection = [origin, library, send]
    }
}
