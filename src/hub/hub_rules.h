#pragma once

#include "hub/hub_http.h"

#include <QString>

// Where the hub client sends each request and which answers count as a failure: one rule for the
// single operations and for the batch of order reads, so the two can never disagree.
namespace hubrules {

// The base URL and the access key of the production pair (true) or of the homologation pair.
QString baseUrl(bool production);
QString accessKey(bool production);

// The suffixes are appended to the base URL without a separator. Values spliced in (the page size,
// the order id from the feed) are percent-encoded: plain ones are unchanged, anything else cannot
// leave its path segment or query value.
QString feedUrl(bool production, const QString& limit);
QString feedCommitUrl(bool production);
// An order's URL followed by `suffix` ("" for the order itself, "/tracking", "/delivery", ...).
QString orderUrl(bool production, const QString& orderId, const char* suffix = "");

// The operator's text when an outcome counts as a failure, empty when it is an answer the caller
// handles. No answer and every status of 500 and above fail; with `accept503` (the feed read) a
// 503 is an answer.
QString failureText(const hubhttp::Outcome& out, const QString& url, bool accept503 = false);

} // namespace hubrules
