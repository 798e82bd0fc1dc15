#include "sources/probe.h"

#include <algorithm>

#include "sources/source.h"

namespace rr {

namespace {

bool signal_value(const Json& v) { return v.is_number() || v.is_boolean() || v.is_null(); }

// The record fields of the first object of the longest list at the top.
Json record_fields(const Json& answer) {
    const Json* longest = answer.is_array() ? &answer : nullptr;
    if (answer.is_object())
        for (auto it = answer.begin(); it != answer.end(); ++it)
            if (it->is_array() && (!longest || it->size() > longest->size())) longest = &*it;
    Json fields = Json::array();
    if (!longest || longest->empty() || !longest->front().is_object()) return fields;
    for (auto it = longest->front().begin(); it != longest->front().end(); ++it)
        fields.push_back(it.key());
    return fields;
}

std::string shape_text(const Json& shape) {
    if (shape.is_null()) return "";
    return json_compact(shape);
}

}  // namespace

Json answer_shape(const Json& answer) {
    Json shape = Json::object();
    if (answer.is_array()) {
        shape["type"] = "array";
        shape["length"] = answer.size();
        shape["record_fields"] = record_fields(answer);
        return shape;
    }
    if (!answer.is_object()) {
        shape["type"] = answer.is_string() ? "string" : "value";
        return shape;
    }
    shape["type"] = "object";
    Json keys = Json::array(), lists = Json::object(), values = Json::object(),
         inner = Json::object();
    for (auto it = answer.begin(); it != answer.end(); ++it) {
        keys.push_back(it.key());
        const Json& v = *it;
        if (v.is_array()) {
            lists[it.key()] = v.size();
        } else if (signal_value(v)) {
            values[it.key()] = v;
        } else if (v.is_string() && it.key() == "status") {
            values[it.key()] = v;  // "success" and the like, never a record
        } else if (v.is_object()) {
            Json block = Json::object();
            Json members = Json::array();
            for (auto in = v.begin(); in != v.end(); ++in) {
                members.push_back(in.key());
                if (signal_value(*in)) block[in.key()] = *in;
                if (in->is_array()) block[in.key()] = "[" + std::to_string(in->size()) + "]";
            }
            block["members"] = members;
            inner[it.key()] = block;
        }
    }
    shape["keys"] = keys;
    if (!lists.empty()) shape["lists"] = lists;
    if (!values.empty()) shape["values"] = values;
    if (!inner.empty()) shape["objects"] = inner;
    shape["record_fields"] = record_fields(answer);
    return shape;
}

EndpointProbe probe_endpoint(std::string label, const std::string& url,
                             const std::function<Json(long& status)>& request,
                             const std::function<std::string(std::string)>& mask) {
    EndpointProbe p;
    p.label = std::move(label);
    p.url = mask(url);
    try {
        p.shape = answer_shape(request(p.status));
    } catch (const SourceCancelled&) {
        throw;
    } catch (const std::exception& e) {
        p.error = mask(e.what());
    }
    return p;
}

std::string probe_line(const EndpointProbe& p) {
    std::string out = p.label + ": GET " + p.url + " -> ";
    out += p.status ? "HTTP " + std::to_string(p.status) : std::string("nessuna risposta");
    if (!p.error.empty()) return out + ", " + p.error;
    return out + ", " + shape_text(p.shape);
}

Json probes_json(const std::vector<EndpointProbe>& probes) {
    Json out = Json::array();
    for (const EndpointProbe& p : probes) {
        Json j = {{"label", p.label}, {"url", p.url}, {"status", p.status}};
        if (!p.error.empty()) j["error"] = p.error;
        j["shape"] = p.shape;
        out.push_back(std::move(j));
    }
    return out;
}

}  // namespace rr
