#include "sources/source.h"

#include <sqlite3.h>

#include <algorithm>
#include <deque>

#include "base/dates.h"
#include "base/text.h"
#include "store/store.h"

namespace rr {

namespace {

bool only_blanks(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char ch) {
        return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v';
    });
}

void add_pair(std::string& query, const std::string& name, const Json& value) {
    std::string text = json_text(value);
    if (text.empty()) return;
    if (!query.empty()) query += "&";
    query += net::form_encode(name) + "=" + net::form_encode(text);
}

Json items_in(const Json& data, const std::vector<std::string>& keys,
              const std::vector<std::string>& inner) {
    if (data.is_array()) return data;
    if (!data.is_object()) return Json::array();
    for (const std::string& k : keys) {
        auto it = data.find(k);
        if (it == data.end()) continue;
        if (it->is_array()) return *it;
        if (!it->is_object()) continue;
        if (inner.empty()) {
            Json found = items_in(*it, keys, inner);
            if (!found.empty()) return found;
            continue;
        }
        for (const std::string& in : inner) {
            auto at = it->find(in);
            if (at != it->end() && at->is_array()) return *at;
        }
    }
    return Json::array();
}

}  // namespace

std::string source_base(std::string_view field) {
    std::string base = trim(field);
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

std::string source_url(std::string_view base, std::string_view path, const SourceQuery& params) {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    std::string url(base);
    if (!path.empty()) url += "/" + std::string(path);
    std::string query;
    for (const auto& [name, value] : params) {
        if (value.is_array()) {
            for (const Json& v : value) add_pair(query, name, v);
        } else {
            add_pair(query, name, value);
        }
    }
    if (!query.empty()) url += (url.find('?') == std::string::npos ? "?" : "&") + query;
    return url;
}

std::string source_redact(std::string text, const SourceConnection& c) {
    for (const std::string* secret : {&c.key, &c.secret}) {
        if (secret->empty()) continue;
        for (std::size_t at = text.find(*secret); at != std::string::npos;
             at = text.find(*secret, at + 3))
            text.replace(at, secret->size(), "***");
    }
    return text;
}

std::string source_fetch(const SourceDescription& d, const SourceConnection& given,
                         const std::string& url, const SourceCall& call, long* status) {
    if (status) *status = 0;
    SourceConnection c = given;
    c.key = trim(c.key);
    if (c.key.empty() && !d.missing_key.empty()) throw SourceError(d.missing_key);
    net::GetOptions opt = net::timeouts(c.timeout);
    opt.max_body = c.max_body;
    opt.abort = c.abort;
    opt.total_timeout = c.total_timeout;
    // Room to mask a credential that straddles the cut before cutting.
    if (d.error_body_chars)
        opt.error_body_chars = d.error_body_chars + std::max(c.key.size(), c.secret.size());
    net::Headers h = {{"Accept", call.accept},
                      {"User-Agent", std::string("Varnolt-Rorora-Rovorez/") + RR_VERSION}};
    if (call.authenticated && !d.auth_header.empty())
        h.emplace_back(d.auth_header, d.auth_bearer ? "Bearer " + c.key : c.key);
    for (const auto& header : call.headers) h.push_back(header);
    try {
        net::Response r = call.form ? net::http_post_form(url, std::move(h), *call.form, opt)
                                    : net::http_get(url, h, opt);
        if (status) *status = r.status;
        return std::move(r.body);
    } catch (const net::HttpStatusError& e) {
        if (status) *status = e.status();
        if (!d.error_body_chars)
            throw SourceHttpError(source_redact(e.what(), c), e.status(), e.retry_after(),
                                  e.location());
        std::string body = utf8_prefix(source_redact(e.body(), c), d.error_body_chars);
        throw SourceHttpError("HTTP " + std::to_string(e.status()) + ": " + body, e.status(),
                              e.retry_after(), e.location());
    } catch (const net::NetTimeout& e) {
        throw SourceTimeout(source_redact(e.what(), c));
    } catch (const net::NetDropped& e) {
        throw SourceDropped(source_redact(e.what(), c));
    } catch (const std::exception& e) {
        // A server may echo the request back in its error answer.
        throw SourceError(source_redact(e.what(), c));
    }
}

Json source_request(const SourceDescription& d, const SourceConnection& c, std::string_view path,
                    const SourceQuery& params, long* status) {
    std::string body = source_fetch(d, c, source_url(c.base, path, params), {}, status);
    try {
        std::string text = utf8_repair(body);
        if (d.blank_is_empty && only_blanks(text)) return Json::object();
        return json_parse(text);
    } catch (const std::exception& e) {
        SourceConnection trimmed = c;
        trimmed.key = trim(trimmed.key);
        throw SourceError(source_redact(e.what(), trimmed));
    }
}

std::string source_request_text(std::string_view source, std::string_view path) {
    return std::string(source) + ": richiesta " + std::string(path);
}

std::string source_failure_line(std::string_view path, const std::exception& e) {
    return std::string(path) + ": " + e.what();
}

std::string source_failures_text(std::string_view first_line, const std::string& first_failure,
                                 const std::deque<std::string>& last) {
    std::string text(first_line);
    // What failed first (a documented list, most often the telling one) is
    // kept whatever the later paths say, unless they say the same.
    if (!first_failure.empty() && std::find(last.begin(), last.end(), first_failure) == last.end())
        text += "\n" + first_failure;
    for (const std::string& n : last) text += "\n" + n;
    return text;
}

SourceAnswer source_try(const SourceDescription& d, const SourceConnection& c,
                        const std::vector<std::string>& paths, const SourceQuery& params,
                        const std::atomic<bool>* cancel, const SourceProgress& progress,
                        const std::string& first_failure) {
    return source_try(
        d, paths, params,
        [&](std::string_view path, const SourceQuery& q) { return source_request(d, c, path, q); },
        cancel, progress, first_failure);
}

SourceAnswer source_try(const SourceDescription& d, const std::vector<std::string>& paths,
                        const SourceQuery& params, const SourceFetch& fetch,
                        const std::atomic<bool>* cancel, const SourceProgress& progress,
                        const std::string& first_failure) {
    auto cancelled = [&] { return cancel && cancel->load(); };
    std::deque<std::string> notes;
    SourceTimeouts timeouts;
    for (const std::string& path : paths) {
        if (cancelled()) throw SourceCancelled();
        if (progress) progress(source_request_text(d.name, path));
        try {
            return SourceAnswer{fetch(path, params), path};
        } catch (const std::exception& e) {
            timeouts.failed(e);
            notes.push_back(source_failure_line(path, e));
            if (notes.size() > SOURCE_FAILURES_KEPT) notes.pop_front();
        }
    }
    if (cancelled()) throw SourceCancelled();
    throw SourceError(source_failures_text(d.no_endpoint, first_failure, notes));
}

void SourceTimeouts::failed(const std::exception& e) {
    if (!dynamic_cast<const SourceTimeout*>(&e)) {
        row_ = 0;
        return;
    }
    if (++row_ >= SOURCE_TIMEOUTS_IN_A_ROW) throw SourceTimeout(e.what());
}

Json source_items(const SourceDescription& d, const Json& data) {
    return items_in(data, d.list_keys, d.inner_keys);
}

std::string source_label(std::string_view name, std::string_view id) {
    return std::string(name) + SOURCE_ID_MARK + std::string(id) + "]";
}

std::string source_label_name(const SourceDescription& d, std::string_view label) {
    std::size_t at = d.label_cut_last ? label.rfind(SOURCE_ID_MARK) : label.find(SOURCE_ID_MARK);
    return std::string(at == std::string_view::npos ? label : label.substr(0, at));
}

std::map<std::string, std::int64_t> source_mapping(Store& s, const SourceDescription& d) {
    std::map<std::string, std::int64_t> map;
    std::string sql = "SELECT " + d.mapping_id + ", property_id FROM " + d.mapping_table;
    Params params;
    if (d.by_provider) {
        sql += " WHERE provider = ?";
        params.emplace_back(d.name);
    }
    s.each(sql, params, [&](const Cursor& c) {
        if (c.is_null(1)) return;
        map[c.value(0).text()] = c.integer(1);
    });
    return map;
}

bool source_save_mapping(Store& s, const SourceDescription& d, std::int64_t pid,
                         const std::string& remote_id, const std::string& remote_name) {
    const std::string& t = d.mapping_table;
    const std::string& id = d.mapping_id;
    const std::string& name = d.mapping_name;
    std::string taken_sql = "SELECT 1 FROM " + t + " WHERE " + id + " = ? AND property_id <> ?" +
                            (d.by_provider ? " AND provider = ?" : "");
    std::string keys = d.by_provider ? "provider, property_id" : "property_id";
    std::string write_sql = "INSERT INTO " + t + " (" + keys + ", " + id + ", " + name +
                            ") VALUES (?, ?, ?" + (d.by_provider ? ", ?" : "") + ") ON CONFLICT(" +
                            keys + ") DO UPDATE SET " + id + " = excluded." + id + ", " + name +
                            " = excluded." + name;
    const Params taken_params =
        d.by_provider ? Params{remote_id, pid, d.name} : Params{remote_id, pid};
    const Params write_params = d.by_provider ? Params{d.name, pid, remote_id, remote_name}
                                              : Params{pid, remote_id, remote_name};
    bool taken = false;
    try {
        // The check and the write in one transaction: another program cannot
        // take the remote property between them.
        s.transaction([&] {
            taken = s.one(taken_sql, taken_params).has_value();
            if (!taken) s.run(write_sql, write_params);
        });
    } catch (const StoreError& e) {
        if ((e.code() & 0xff) != SQLITE_CONSTRAINT) throw;
        taken = true;
    }
    return !taken;
}

std::string source_date_text(const std::string& value) {
    std::string head = utf8_prefix(value, 10);
    if (auto d = parse_date(head)) return iso_date(*d);
    return head;
}

bool source_status_cancelled(std::string_view status) {
    std::string s = text_lower(status);
    for (const char* word : {"cancel", "deleted", "declined", "rejected"})
        if (s.find(word) != std::string::npos) return true;
    return false;
}

void source_log(Store& s, const SourceDescription& d, const std::string& level,
                const std::string& message) {
    std::string text = utf8_prefix(message, SOURCE_LOG_LIMIT);
    // The table is the description's own, never outside input.
    if (d.by_provider)
        s.run("INSERT INTO " + d.log_table +
                  " (provider, created_at, level, message) VALUES (?, ?, ?, ?)",
              {d.name, now_log(), level, text});
    else
        s.run("INSERT INTO " + d.log_table + " (created_at, level, message) VALUES (?, ?, ?)",
              {now_log(), level, text});
}

std::vector<SourceLogEntry> source_log_entries(Store& s, const SourceDescription& d,
                                               std::size_t limit) {
    std::vector<SourceLogEntry> out;
    Params params;
    if (d.by_provider) params.emplace_back(d.name);
    params.emplace_back(static_cast<std::int64_t>(limit));
    s.each("SELECT created_at, level, message FROM " + d.log_table +
               (d.by_provider ? " WHERE provider = ?" : "") + " ORDER BY id DESC LIMIT ?",
           params, [&](const Cursor& c) {
               out.push_back({c.value(0).text(), c.value(1).text(), c.value(2).text()});
           });
    return out;
}

void source_log_quietly(Store& s, const SourceDescription& d, const std::string& level,
                        const std::string& message) {
    try {
        source_log(s, d, level, message);
    } catch (const std::exception&) {
        // The store itself failed: the outcome still carries the text.
    }
}

}  // namespace rr
