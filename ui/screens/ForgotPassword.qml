import QtQuick
import "../components"
import "../components/theme.js" as Theme

// A forgotten password: the account e-mail gets an access code.
Item {
    id: screen

    width: 1280
    height: 720

    Keys.onReturnPressed: btnSendCode.activate()
    Keys.onEnterPressed: btnSendCode.activate()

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
        action: "NavigateToLogin"
    }

    AccountSide {
        picture: "IconLockKey"
        titleKey: "ForgotPasswordTitle"
        detailKey: "ForgotPasswordDetail"
    }

    Card {
        anchors.right: parent.right
        anchors.rightMargin: 70
        anchors.verticalCenter: parent.verticalCenter
        width: 640
        height: 430

        LocalizedText {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 26
            key: "ForgotPasswordCardTitle"
            color: Theme.ink
            font.family: Theme.titleFont
            font.pixelSize: 34
            font.bold: true
        }
        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 100
            spacing: 16

            LocalizedText {
                width: 520
                key: "ForgotPasswordHint"
                color: Theme.inkSoft
                font.pixelSize: 20
                wrapMode: Text.WordWrap
            }
            InputField {
                objectName: "txtUserName"
                elementAliases: ["UserName"]
                width: 520
                placeholderKey: "EmailPlaceholder"
                icon: "IconMailInk"
            }
            GameButton {
                id: btnSendCode
                objectName: "btnSendCode"
                width: 520
                height: 70
                labelKey: "SendCode"
                fontSize: 24
                color: Theme.orange
                action: "RecoverForgotPassword"
            }
            Item {
                width: 520
                height: 40

                LinkButton {
                    objectName: "btnHaveCode"
                    anchors.left: parent.left
                    labelKey: "HaveAccessCode"
                    action: "HaveAccessCode"
                }
                LinkButton {
                    objectName: "btnBackToLogin"
                    anchors.right: parent.right
                    labelKey: "BackToSignIn"
                    color: Theme.inkSoft
                    action: "NavigateToLogin"
                }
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
    AsyncLoader {
        objectName: "AsyncLoader"
        visible: false
    }
}
