import QtQuick
import "../components"
import "../components/theme.js" as Theme

// A new account with e-mail and password.
Item {
    id: screen

    width: 1280
    height: 720

    Keys.onReturnPressed: btnRegister.activate()
    Keys.onEnterPressed: btnRegister.activate()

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
        action: "NavigateBackToRegisterPageReferral"
    }

    AccountSide {
        onDisc: true
        discColor: Theme.orange
        picture: "IconUserPlus"
        titleKey: "RegisterTitle"
        detailKey: "RegisterDetail"
    }

    Card {
        anchors.right: parent.right
        anchors.rightMargin: 60
        anchors.verticalCenter: parent.verticalCenter
        width: 660
        height: 610

        LocalizedText {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 18
            key: "RegisterCardTitle"
            color: Theme.ink
            font.family: Theme.titleFont
            font.pixelSize: 32
            font.bold: true
        }
        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 82
            spacing: 12

            InputField {
                objectName: "txtFullName"
                width: 560
                height: 58
                placeholderKey: "FullNamePlaceholder"
                icon: "IconProfile"
            }
            InputField {
                objectName: "txtUserName"
                elementAliases: ["UserName"]
                width: 560
                height: 58
                placeholderKey: "EmailPlaceholder"
                icon: "IconMailInk"
            }
            InputField {
                objectName: "Password"
                elementAliases: ["txtPassword"]
                width: 560
                height: 58
                password: true
                placeholderKey: "PasswordPlaceholder"
                icon: "IconKey"
            }
            InputField {
                objectName: "ConfirmPassword"
                elementAliases: ["txtConfirmPassword"]
                width: 560
                height: 58
                password: true
                placeholderKey: "ConfirmPasswordPlaceholder"
                icon: "IconKey"
            }
            Row {
                width: 560
                height: 46
                spacing: 30

                LocalizedText {
                    anchors.verticalCenter: parent.verticalCenter
                    key: "GenderLabel"
                    color: Theme.inkSoft
                    font.pixelSize: 20
                }
                RadioOption {
                    objectName: "MaleOption"
                    anchors.verticalCenter: parent.verticalCenter
                    image: "OnSprite_Radio_Button"
                    labelKey: "Male"
                    action: "SelectMale"
                }
                RadioOption {
                    objectName: "FemaleOption"
                    anchors.verticalCenter: parent.verticalCenter
                    image: "OffSprite_Radio_Button"
                    labelKey: "Female"
                    action: "SelectFemale"
                }
            }
            GameButton {
                id: btnRegister
                objectName: "btnRegister"
                width: 560
                height: 70
                labelKey: "RegisterButton"
                fontSize: 26
                color: Theme.orange
                action: "SubmitUserDetail"
            }
            Item {
                width: 560
                height: 40

                LinkButton {
                    objectName: "btnHaveAccount"
                    anchors.left: parent.left
                    labelKey: "HaveAccountSignIn"
                    action: "NavigateToLogin"
                }
                LinkButton {
                    objectName: "btnOtherRegisterWays"
                    anchors.right: parent.right
                    labelKey: "OtherRegisterWays"
                    color: Theme.inkSoft
                    action: "NavigateToExamResult"
                }
            }
        }
    }

    MessageDialog {
        objectName: "MessageDialoge"
        visible: false
    }
    AccountConversionDialog {
        objectName: "ConfirmationMessageDialoge"
        visible: false
    }
    AsyncLoader {
        objectName: "AsyncLoader"
        visible: false
    }
}
