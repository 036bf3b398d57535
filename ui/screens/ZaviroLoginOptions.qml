import QtQuick
import "../components"
import "../components/theme.js" as Theme

// How to come in: e-mail, a new account, or a social account.
Item {
    id: screen

    width: 1280
    height: 720

    MapBackground {}

    // Welcome side (the reading start)
    Item {
        anchors.left: parent.left
        width: 600
        height: parent.height

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 110
            width: 210
            height: 210
            sourceSize: Qt.size(210, 210)
            source: "../images/Logo.svg"
        }
        LocalizedText {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 340
            key: "LoginOptionsTitle"
            color: Theme.night
            font.family: Theme.titleFont
            font.pixelSize: 50
            font.bold: true
        }
        LocalizedText {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 430
            width: 480
            key: "LoginOptionsDetail"
            color: Theme.inkSoft
            font.pixelSize: 24
            wrapMode: Text.WordWrap
        }
    }

    Card {
        anchors.right: parent.right
        anchors.rightMargin: 90
        anchors.verticalCenter: parent.verticalCenter
        width: 520
        height: 500

        Column {
            anchors.centerIn: parent
            spacing: 22

            GameButton {
                objectName: "btnLoginWithEmail"
                width: 420
                height: 72
                icon: "IconMail"
                labelKey: "SignInWithEmail"
                color: Theme.orange
                action: "NavigateToLogin"
            }
            GameButton {
                objectName: "btnRegisterUser"
                width: 420
                height: 72
                icon: "IconUserPlus"
                labelKey: "RegisterNewAccount"
                color: Theme.teal
                action: "NavigateToRegisterUser"
            }
            Item {
                width: 420
                height: 44

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: 2
                    color: Theme.sandDark
                }
                Rectangle {
                    anchors.centerIn: parent
                    width: 70
                    height: 36
                    radius: 18
                    color: Theme.card

                    LocalizedText {
                        anchors.centerIn: parent
                        key: "Or"
                        color: Theme.inkSoft
                        font.pixelSize: 20
                    }
                }
            }
            GameButton {
                objectName: "btnFacebook"
                width: 420
                height: 72
                icon: "IconFacebook"
                labelKey: "SignInWithFacebook"
                color: Theme.facebook
                action: "BtnFacebook_Login_Click"
            }
            GameButton {
                objectName: "btnGoogle"
                width: 420
                height: 72
                icon: "IconGoogle"
                labelKey: "SignInWithGoogle"
                color: Theme.white
                textColor: Theme.ink
                action: "BtnGoogle_SignIn_Click"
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
