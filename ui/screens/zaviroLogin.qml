import QtQuick
import "../components"
import "../components/theme.js" as Theme

// Sign-in with e-mail and password.
Item {
    id: screen

    width: 1280
    height: 720

    Keys.onReturnPressed: btnLogin.activate()
    Keys.onEnterPressed: btnLogin.activate()

    MapBackground {}

    Item {
        anchors.left: parent.left
        width: 520
        height: parent.height

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 140
            width: 190
            height: 190
            sourceSize: Qt.size(190, 190)
            source: "../images/Logo.svg"
        }
        LocalizedText {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 350
            key: "WelcomeBack"
            color: Theme.night
            font.family: Theme.titleFont
            font.pixelSize: 46
            font.bold: true
        }
        LocalizedText {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 432
            width: 420
            key: "WelcomeBackDetail"
            color: Theme.inkSoft
            font.pixelSize: 23
            wrapMode: Text.WordWrap
        }
    }

    Card {
        anchors.right: parent.right
        anchors.rightMargin: 70
        anchors.verticalCenter: parent.verticalCenter
        width: 640
        height: 590

        LocalizedText {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 26
            key: "SignInTitle"
            color: Theme.ink
            font.family: Theme.titleFont
            font.pixelSize: 36
            font.bold: true
        }
        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 104
            spacing: 18

            InputField {
                objectName: "txtUserName"
                elementAliases: ["UserName"]
                width: 520
                placeholderKey: "EmailPlaceholder"
                icon: "IconMailInk"
            }
            InputField {
                objectName: "Password"
                width: 520
                password: true
                placeholderKey: "PasswordPlaceholder"
                icon: "IconKey"
            }
            Item {
                width: 520
                height: 44

                ImageCheckBox {
                    objectName: "chkFillLoginCheckBox"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    image: "OffSprite_CheckBox"
                    labelKey: "RememberLogin"
                    action: "FillLoginCheckBoxChange"
                }
                LinkButton {
                    objectName: "btnForgotPassword"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    labelKey: "ForgotPassword"
                    action: "NavigateToForgotPassword"
                }
            }
            GameButton {
                id: btnLogin
                objectName: "btnLogin"
                width: 520
                height: 72
                labelKey: "SignInButton"
                fontSize: 26
                color: Theme.orange
                action: "AuthenticateUser"
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 20

                GameButton {
                    objectName: "btnFacebook"
                    width: 250
                    height: 60
                    icon: "IconFacebook"
                    labelKey: "Facebook"
                    fontSize: 20
                    color: Theme.facebook
                    action: "BtnFacebook_Login_Click"
                }
                GameButton {
                    objectName: "btnGoogle"
                    width: 250
                    height: 60
                    icon: "IconGoogle"
                    labelKey: "Google"
                    fontSize: 20
                    color: Theme.white
                    textColor: Theme.ink
                    action: "BtnGoogle_SignIn_Click"
                }
            }
            Item {
                width: 520
                height: 40

                LinkButton {
                    objectName: "btnRegister"
                    anchors.left: parent.left
                    labelKey: "NoAccountRegister"
                    action: "NavigateToRegisterPage"
                    actionArgs: ["zaviroLogin"]
                }
                LinkButton {
                    objectName: "btnLoginOptions"
                    anchors.right: parent.right
                    labelKey: "OtherSignInWays"
                    color: Theme.inkSoft
                    action: "NavigateToZaviroLoginOptionPage"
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
