#pragma once

#include <string>

#include "wire/AccountRecords.h"

namespace zaviro::api {

// Where the web API and the content server are: all an address needs.
struct ServerAddress {
  std::string webApi;  // ends with "/"
  std::string userController;
  std::string gameController;
  std::string videoServerPath;
  std::string contentAccessCode;
};

// What the signing reads of the session, each time it signs or renews: the
// server's address and the account signed in (nullptr when nobody is).
class SignedSession {
 public:
  virtual ~SignedSession() = default;
  virtual ServerAddress serverAddress() const = 0;
  virtual const wire::UserLoginInfo* signedInLogin() const = 0;
};

}  // namespace zaviro::api
