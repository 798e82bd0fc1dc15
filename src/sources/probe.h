// What a service really answers at its documented endpoints, for a support
// request: the address asked (credentials masked), the HTTP status and the
// top level of the answer (its members, the lengths of its lists, its counts
// and paging signals, the field names of a record), never a record's
// contents nor a credential.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "net/json.h"

namespace rr {

struct EndpointProbe {
    std::string label;  // what was asked, in words
    std::string url;    // credentials masked
    long status = 0;    // 0: no answer came
    std::string error;  // why the answer could not be had or read, masked; empty: read
    Json shape;         // answer_shape of the answer; null when none was read
};

// The top level of an answer: its type; for an object its members, the
// length of each list, the numbers and flags (counts, pages), the members of
// each inner object with its own numbers and flags (paging blocks such as
// "pages" or "page"), the text of a "status" member; for a list its length;
// and the field names of the first record of the longest list.
Json answer_shape(const Json& answer);

// Sends the request (which sets the status it had) and records it; mask
// takes the credentials out of a text.
EndpointProbe probe_endpoint(std::string label, const std::string& url,
                             const std::function<Json(long& status)>& request,
                             const std::function<std::string(std::string)>& mask);

// "{label}: GET {url} -> HTTP {status}, {shape}" (or the error): a line of a
// report.
std::string probe_line(const EndpointProbe& p);
// Every probe as a JSON list, for the export's file.
Json probes_json(const std::vector<EndpointProbe>& probes);

}  // namespace rr
