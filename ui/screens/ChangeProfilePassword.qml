import QtQuick
import "../components"
import "../components/theme.js" as Theme

// The profile: the signed-in account's password.
Item {
    id: screen

    width: 1280
    height: 720

    Keys.onReturnPressed: btnChangePassword.activate()
    Keys.onEnterPressed: btnChangePassword.activate()

    MapBackground {}

    GameButton {
        objectName: "btnBack"
        anchors.left: parent.left
        anchors.leftMargin: 24
        y: 24
        width: 170
        height: 58
        icon: "IconBack"
        labelKey: "Back"
        fontSize: 20
        color: Theme.teal
        action: "NavigateBackFromProfile"
    }

    AccountSide {
        onDisc: true
        discColor: Theme.teal
        picture: "IconProfile"
        titleKey: "ProfileTitle"
        detailKey: "ProfileDetail"
    }

    Card {
        anchors.right: parent.right
        anchors.rightMargin: 70
        anchors.verticalCenter: parent.verticalCenter
        width: 640
        height: 470

        LocalizedText {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 26
            key: "ChangePasswordCardTitle"
            color: Theme.ink
            font.family: Theme.titleFont
            font.pixelSize: 34
            font.bold: true
        }
        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 100
            spacing: 16

            InputField {
                objectName: "OldPassword"
                width: 520
                password: true
                placeholderKey: "CurrentPasswordPlaceholder"
                icon: "IconKey"
            }
            InputField {
                objectName: "NewPassword"
                width: 520
                password: true
                placeholderKey: "NewPasswordPlaceholder"
                icon: "IconKey"
            }
            InputField {
                objectName: "ConfirmPassword"
                width: 520
                password: true
                placeholderKey: "ConfirmNewPasswordPlaceholder"
                icon: "IconKey"
            }
            GameButton {
                id: btnChangePassword
                objectName: "btnChangePassword"
                width: 520
                height: 70
                labelKey: "SavePassword"
                fontSize: 24
                color: Theme.orange
                action: "ChangePassword"
            }
        }
    }

    MessageDialog {
        objectName: "MessageDialoge"
        visible: false
    }
    ConfirmationDialog {
        objectName: "ConfirmationMessageDialoge"
        visible: false
    }
    PasswordChangeDialog {
        objectName: "PasswordChangeMessageDialoge"
        visible: false
    }
    AsyncLoader {
        objectName: "AsyncLoader"
        visible: false
    }
}
