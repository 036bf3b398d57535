import QtQuick
import "theme.js" as Theme

// What every control is made on: a tap tells the host the control's name, the
// action the layout binds to it and the action's literal arguments. Tab
// reaches it, Enter or Space presses it, and a screen reader hears
// `accessibleName` as a button.
Item {
    id: control

    property string action
    property var actionArgs: []
    property string accessibleName
    readonly property bool pressed: area.pressed
    property bool hovered: area.containsMouse

    function activate() {
        zaviroHost.tapped(control.objectName, control.action, control.actionArgs)
    }

    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: control.accessibleName
    Accessible.focusable: true
    Accessible.onPressAction: control.activate()
    Keys.onReturnPressed: control.activate()
    Keys.onEnterPressed: control.activate()
    Keys.onSpacePressed: control.activate()

    scale: area.pressed ? 0.96 : 1.0
    Behavior on scale {
        NumberAnimation {
            duration: 90
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: control.activate()
    }
    // The focus ring: dark inside white, seen on light and dark alike.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -7
        radius: 16
        color: "transparent"
        border.color: Theme.focusOuter
        border.width: 2
        visible: control.activeFocus
        z: 10

        Rectangle {
            anchors.fill: parent
            anchors.margins: 2
            radius: 14
            color: "transparent"
            border.color: Theme.focusInner
            border.width: 3
        }
    }
}
