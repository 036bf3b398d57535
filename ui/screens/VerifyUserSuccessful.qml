import QtQuick
import "../components"
import "../components/theme.js" as Theme

// The e-mail is confirmed: on to sign-in.
Item {
    id: screen

    width: 1280
    height: 720

    Keys.onReturnPressed: btnGoToLogin.activate()
    Keys.onEnterPressed: btnGoToLogin.activate()

    MapBackground {}

    AccountSide {
        picture: "IconVerified"
        titleKey: "VerifiedTitle"
        detailKey: "VerifiedDetail"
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
            key: "VerifiedCardTitle"
            color: Theme.ink
            font.family: Theme.titleFont
            font.pixelSize: 34
            font.bold: true
        }
        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 100
            spacing: 16

            Text {
                objectName: "VerificationSuccessfullMessage"
                width: 520
                height: 150
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: Theme.inkSoft
                font.family: Theme.bodyFont
                font.pixelSize: 24
                fontSizeMode: Text.Fit
                minimumPixelSize: 14
            }
            GameButton {
                id: btnGoToLogin
                objectName: "btnGoToLogin"
                width: 520
                height: 70
                labelKey: "GoToSignIn"
                fontSize: 24
                color: Theme.orange
                action: "NavigateToLogin"
            }
        }
    }

    MessageDialog {
        objectName: "MessageDialoge"
        visible: false
    }
    AsyncLoader {
        objectName: "AsyncLoader"
        visible: false
    }
}
