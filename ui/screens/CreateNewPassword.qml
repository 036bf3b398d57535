import QtQuick
import "../components"
import "../components/theme.js" as Theme

// A new password after the access code.
Item {
    id: screen

    width: 1280
    height: 720

    Keys.onReturnPressed: btnSavePassword.activate()
    Keys.onEnterPressed: btnSavePassword.activate()

    MapBackground {}

    AccountSide {
        picture: "IconLockKey"
        titleKey: "NewPasswordTitle"
        detailKey: "NewPasswordDetail"
    }

    Card {
        anchors.right: parent.right
        anchors.rightMargin: 70
        anchors.verticalCenter: parent.verticalCenter
        width: 640
        height: 400

        LocalizedText {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 26
            key: "NewPasswordCardTitle"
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
                id: btnSavePassword
                objectName: "btnSavePassword"
                width: 520
                height: 70
                labelKey: "SavePassword"
                fontSize: 24
                color: Theme.orange
                action: "CreateNewPasswordAfterForgotPassword"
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
