// libcurl multi client: see CurlHttpClient.h
