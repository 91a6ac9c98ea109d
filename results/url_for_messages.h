// The store's URL as every message, log line and page shows it: without a password.
#pragma once

#include <string>

// A password in any form libpq reads is shown as "***": the user part of a URI
// ("postgresql://eol:secret@host/db"), a URI parameter ("?password=..." with the name
// percent-encoded or not, also sslpassword) and a key=value connection string ("password = '...'"
// with libpq's quoting). Everything else is left as the user wrote it.
std::string urlForMessages(const std::string& url);
