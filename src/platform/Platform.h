/*
 * Bundles the outside services into one object that can be handed around whole.
 */
#pragma once

#include "platform/CredentialStore.h"
#include "platform/Device.h"
#include "platform/Files.h"
#include "platform/HttpClient.h"
#include "platform/ListItemPool.h"
#include "platform/Log.h"
#include "platform/ScreenHost.h"
#include "platform/SocialSignIn.h"
#include "platform/TextShaper.h"
#include "platform/VideoPlayer.h"
#include "platform/WebView.h"

namespace zaviro::platform {

// Every service the logic reaches the outside world through.
struct Platform {
  // The members are references: all must be bound at construction, none can be rebound, and what
  // they refer to must outlive this struct.
  ScreenHost& screens;
  Files& files;
  Device& device;
  CredentialStore& credentials;
  Log& log;
  TextShaper& shaper;
  WebView& webView;
  VideoPlayerFactory& video;
  AudioPlayer& audio;
  ListItemPool& listItems;
  FacebookSdk& facebook;
  GoogleSignIn& google;
  HttpClient& http;
};

}  // namespace zaviro::platform
