import QtQuick
import "theme.js" as Theme

// A one-line text input. `text` is what the user typed; a password input
// shows dots instead. The placeholder is a resource-file label.
Item {
    id: field

    property alias text: input.text
    property bool password: false
    property string placeholderKey
    property string icon
    // Other names the code may look this input up by.
    property var elementAliases: []
    // What a screen reader says: the placeholder label unless set.
    property string accessibleName: zaviroHost.localized(field.placeholderKey, zaviroHost.revision)

    implicitWidth: 460
    implicitHeight: 64

    Rectangle {
        anchors.fill: parent
        radius: 18
        color: Theme.white
        border.color: input.activeFocus ? Theme.teal : Theme.sandDark
        border.width: 3
    }
    Image {
        id: glyph
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 28
        height: 28
        sourceSize: Qt.size(28, 28)
        source: field.icon !== "" ? "../images/" + field.icon + ".svg" : ""
        visible: field.icon !== ""
    }
    TextInput {
        id: input
        anchors.fill: parent
        anchors.leftMargin: field.icon !== "" ? 56 : 20
        anchors.rightMargin: 20
        verticalAlignment: TextInput.AlignVCenter
        font.family: Theme.bodyFont
        font.pixelSize: 22
        color: Theme.ink
        selectionColor: Theme.teal
        selectByMouse: true
        clip: true
        activeFocusOnTab: true
        Accessible.role: Accessible.EditableText
        Accessible.name: field.accessibleName
        echoMode: field.password ? TextInput.Password : TextInput.Normal
        passwordCharacter: "\u25CF"
        inputMethodHints: field.password ? Qt.ImhHiddenText | Qt.ImhNoPredictiveText
                                         : Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
    }
    LocalizedText {
        anchors.fill: input
        key: field.placeholderKey
        visible: input.text.length === 0 && !input.activeFocus
        color: Theme.inkSoft
        horizontalAlignment: Text.AlignLeft
        elide: Text.ElideRight
    }
}
