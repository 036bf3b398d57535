import QtQuick
import "../components"
import "../components/theme.js" as Theme

// The access code from the mail.
Item {
    id: screen

    width: 1280
    height: 720

    Keys.onReturnPressed: btnConfirmCode.activate()
    Keys.onEnterPressed: btnConfirmCode.activate()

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
        action: "NavigateToForgotPassword"
    }

    AccountSide {
        picture: "IconEnvelopeCode"
        titleKey: "AccessCodeTitle"
        detailKey: "AccessCodeDetail"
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
            key: "AccessCodeCardTitle"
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
                key: "AccessCodeHint"
                color: Theme.inkSoft
                font.pixelSize: 20
                wrapMode: Text.WordWrap
            }
            InputField {
                objectName: "txtVerifyAccessCode"
                width: 520
                placeholderKey: "AccessCodePlaceholder"
                icon: "IconKey"
            }
            InlineError {
                objectName: "VerifyForgotPasswordAccessCodeErrorMessage"
                visible: false
            }
            GameButton {
                id: btnConfirmCode
                objectName: "btnConfirmCode"
                width: 520
                height: 70
                labelKey: "ConfirmCode"
                fontSize: 24
                color: Theme.orange
                action: "ForgtPasswordAccessCode"
            }
            Item {
                width: 520
                height: 40

                LinkButton {
                    objectName: "btnSendNewCode"
                    anchors.left: parent.left
                    labelKey: "SendNewCode"
                    action: "NavigateToForgotPassword"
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
