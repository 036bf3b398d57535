import QtQuick
import "theme.js" as Theme

// One option of a radio pair drawn by its image: the code marks the chosen
// option with the on sprite and the other with the off sprite.
Clickable {
    id: box

    Accessible.role: Accessible.RadioButton
    Accessible.checkable: true
    Accessible.checked: box.image.indexOf("OnSprite") === 0
    accessibleName: zaviroHost.localized(box.labelKey, zaviroHost.revision)

    property string image: "OffSprite_Radio_Button"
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
