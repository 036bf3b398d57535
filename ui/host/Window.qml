import QtQuick

// The window's content: a 1280×720 stage, scaled to fit the window and
// mirrored for Arabic. Screens go into the screen layer; a web page, when one
// is open, lies over them.
Rectangle {
    id: window

    color: "#17324D"
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    // Made once while the first screens show and kept, never shown: the
    // screens a student reaches first, and how many items of each shared
    // list component their lists take.
    readonly property var screensMadeAhead: ["QudratSubjectLevels"]
    readonly property var listItemsMadeAhead: ({
            "LevelItem": 30
        })

    Item {
        id: stage
        objectName: "stage"
        width: 1280
        height: 720
        anchors.centerIn: parent
        scale: Math.min(window.width / width, window.height / height)
        clip: true

        Item {
            id: screenLayer
            objectName: "screenLayer"
            anchors.fill: parent
        }

        Item {
            id: webLayer
            objectName: "webLayer"
            anchors.fill: parent

            // A key the page left alone comes here: Escape is then the way back.
            Keys.onPressed: function (event) {
                if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
                    event.accepted = true
                    zaviroHost.back()
                }
            }
        }
    }
}
