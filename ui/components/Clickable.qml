import QtQuick

// What every control is made on: a tap tells the host the control's name, the
// action the layout binds to it and the action's literal arguments.
Item {
    id: control

    property string action
    property var actionArgs: []
    readonly property bool pressed: area.pressed
    property bool hovered: area.containsMouse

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
        onClicked: zaviroHost.tapped(control.objectName, control.action, control.actionArgs)
    }
}
