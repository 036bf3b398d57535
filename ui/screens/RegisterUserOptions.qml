import QtQuick
import "../components"
import "../components/theme.js" as Theme

// How to make a new account: e-mail, or a social account.
Item {
    id: screen

    width: 1280
    height: 720

    Keys.onReturnPressed: btnRegisterWithEmail.activate()
    Keys.onEnterPressed: btnRegisterWithEmail.activate()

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
        onDisc: true
        discColor: Theme.violet
        picture: "IconUserPlus"
        titleKey: "RegisterOptionsTitle"
        detailKey: "RegisterOptionsDetail"
    }

    Card {
        anchors.right: parent.right
        anchors.rightMargin: 70
        anchors.verticalCenter: parent.verticalCenter
        width: 640
        height: 450

        LocalizedText {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 26
            key: "RegisterOptionsCardTitle"
            color: Theme.ink
            font.family: Theme.titleFont
            font.pixelSize: 34
            font.bold: true
        }
        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 100
            spacing: 16

            GameButton {
                id: btnRegisterWithEmail
                objectName: "btnRegisterWithEmail"
                width: 520
                height: 70
                icon: "IconMail"
                labelKey: "RegisterWithEmail"
                fontSize: 24
                color: Theme.orange
                action: "NavigateToRegisterPage"
                actionArgs: ["RegisterUserOptions"]
            }
            GameButton {
                objectName: "btnFacebook"
                width: 520
                height: 70
                icon: "IconFacebook"
                labelKey: "SignInWithFacebook"
                fontSize: 24
                color: Theme.facebook
                action: "BtnFacebook_Login_Click"
            }
            GameButton {
                objectName: "btnGoogle"
                width: 520
                height: 70
                icon: "IconGoogle"
                textColor: Theme.ink
                labelKey: "SignInWithGoogle"
                fontSize: 24
                color: Theme.white
                action: "BtnGoogle_SignIn_Click"
            }
            Item {
                width: 520
                height: 40

                LinkButton {
                    objectName: "btnHaveAccount"
                    anchors.left: parent.left
                    labelKey: "HaveAccountSignIn"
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
