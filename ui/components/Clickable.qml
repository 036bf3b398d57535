import QtQuick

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
    Rectangle {
        anchors.fill: parent
        anchors.margins: -5
        radius: 14
        color: "transparent"
        border.color: "#1F9E89"
        border.width: 3
        visible: control.activeFocus
    }
}
