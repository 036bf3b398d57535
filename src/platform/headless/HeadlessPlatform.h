#pragma once

#include <memory>

#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/TextShaper.h"
#include "platform/headless/HeadlessDevice.h"
#include "platform/headless/HeadlessListItemPool.h"
#include "platform/headless/HeadlessMedia.h"
#include "platform/headless/HeadlessScreenHost.h"
#include "platform/headless/RecordingWebView.h"
#include "platform/headless/ScriptedSocialSignIn.h"

namespace zaviro::platform {

// Every platform service without a display, sound or vendor SDK. Files,
// credentials and HTTP are real and come from outside.
class HeadlessPlatform {
 public:
  HeadlessPlatform(QmlScreenCatalog catalog, Files& files, CredentialStore& credentials,
                   HttpClient& http)
      : screens(std::move(catalog), log), platform_{screens, files,     device,   credentials,
                                                    log,     shaper,    webView,  video,
                                                    audio,   listItems, facebook, google,
                                                    http} {
    listItems.setCatalog(&screens.catalog());
    screens.setListItems(&listItems);
  }
  HeadlessPlatform(const HeadlessPlatform&) = delete;
  HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

  Platform& platform() { return platform_; }

  // Delivers what the page and the sign-in services sent since the last
  // call: the program's frames call it first thing.
  void deliver() {
    webView.pump();
    facebook.pump();
    google.pump();
  }

  MemoryLog log;
  HeadlessScreenHost screens;
  HeadlessDevice device;
  LogicalOrderShaper shaper;
  RecordingWebView webView;
  ScriptedVideoPlayerFactory video;
  RecordingAudioPlayer audio;
  HeadlessListItemPool listItems;
  ScriptedFacebookSdk facebook;
  ScriptedGoogleSignIn google;

 private:
  Platform platform_;
};

}  // namespace zaviro::platform
