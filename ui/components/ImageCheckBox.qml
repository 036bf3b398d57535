import QtQuick
import "theme.js" as Theme

// A check box drawn by its image: the code toggles the image between the on
// and the off sprite; the state is the image shown.
Clickable {
    id: box

    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: box.image.indexOf("OnSprite") === 0
    accessibleName: zaviroHost.localized(box.labelKey, zaviroHost.revision)

    property string image: "OffSprite_CheckBox"
    property string labelKey

    implicitWidth: row.implicitWidth
    implicitHeight: 44

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            sourceSize: Qt.size(36, 36)
            source: box.image !== "" ? "../images/" + box.image + ".svg" : ""
        }
        LocalizedText {
            anchors.verticalCenter: parent.verticalCenter
            key: box.labelKey
            color: Theme.ink
            font.pixelSize: 19
        }
    }
}
