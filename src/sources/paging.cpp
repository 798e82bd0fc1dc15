#include "sources/paging.h"

#include <unordered_map>

#include "base/dates.h"
#include "base/text.h"
#include "sources/retry.h"

namespace rr {

namespace {

const Json* at_path(const Json& obj, std::string_view path) {
    const Json* cur = &obj;
    while (!path.empty()) {
        std::size_t dot = path.find('.');
        std::string name(path.substr(0, dot));
        if (!cur->is_object()) return nullptr;
        auto it = cur->find(name);
        if (it == cur->end()) return nullptr;
        cur = &*it;
        path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    }
    return cur;
}

std::optional<std::size_t> count_at(const Json& answer, const std::string& path) {
    const Json* v = at_path(answer, path);
    if (!v) return std::nullopt;
    if (v->is_number_unsigned()) return v->get<std::size_t>();
    if (v->is_number_integer() && v->get<long long>() >= 0)
        return static_cast<std::size_t>(v->get<long long>());
    return std::nullopt;  // null (Lodgify without includeCount), text, negative
}

}  // namespace

PageSignalReader next_flag_signal(std::string flag_path, std::string link_path) {
    return [flag_path, link_path](const Json& answer) {
        PageSignal s;
        if (const Json* f = at_path(answer, flag_path); f && f->is_boolean()) {
            s.more = f->get<bool>();
        } else if (!link_path.empty()) {
            const Json* l = at_path(answer, link_path);
            if (l && (l->is_null() || l->is_string()))
                s.more = l->is_string() && !l->get_ref<const std::string&>().empty();
        }
        return s;
    };
}

PageSignalReader total_signal(std::string total_path) {
    return [total_path](const Json& answer) {
        PageSignal s;
        s.total = count_at(answer, total_path);
        return s;
    };
}

PageSignalReader page_count_signal(std::string pages_path) {
    return [pages_path](const Json& answer) {
        PageSignal s;
        s.pages = count_at(answer, pages_path);
        return s;
    };
}

PagedRecords read_pages(const PagingPlan& plan, const PageFetch& fetch, const PageItems& items,
                        const RecordIdentity& identity, const PageProgress& progress) {
    PagedRecords out;
    std::unordered_map<std::string, std::size_t> known;  // identity to its place
    std::optional<std::size_t> first_total, last_total;
    bool shrank = false;
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<std::string> previous;
        std::size_t read = 0;  // in this pass
        for (std::size_t page = 0;; ++page) {
            if (out.records.size() >= plan.cap) {
                out.capped = true;
                break;
            }
            Json answer;
            Json recs;
            try {
                answer = fetch(page);
                recs = items(answer);
            } catch (const SourceCancelled&) {
                throw;
            } catch (const std::exception& e) {
                if (page == 0 && pass == 0) throw;
                throw PagesIncomplete(source_incomplete_text(out.read, last_total, page + 1,
                                                             source_failure_reason(e)),
                                      std::move(out.records));
            } catch (...) {
                if (page == 0 && pass == 0) throw;
                throw PagesIncomplete(
                    source_incomplete_text(out.read, last_total, page + 1, "risposta non prevista"),
                    std::move(out.records));
            }
            ++out.pages;
            if (recs.empty()) break;
            std::vector<std::string> ids;
            std::size_t fresh = 0;
            for (Json& r : recs) {
                std::string id = identity ? identity(r) : std::string();
                if (id.empty()) id = "NOID:" + r.dump();
                ids.push_back(id);
                ++read;
                if (pass == 0) ++out.read;
                auto at = known.find(id);
                if (at != known.end()) {
                    // The later record of the same booking wins.
                    out.records[at->second] = std::move(r);
                    continue;
                }
                if (out.records.size() >= plan.cap) {
                    out.capped = true;
                    continue;
                }
                known.emplace(id, out.records.size());
                out.records.push_back(std::move(r));
                ++fresh;
            }
            if (progress) progress(page + 1, out.records.size());
            if (out.capped || ids == previous) break;
            if (fresh == 0 && pass == 0) break;
            previous = std::move(ids);
            PageSignal sig = plan.signal ? plan.signal(answer) : PageSignal{};
            if (sig.total) {
                if (!first_total) first_total = sig.total;
                if (*sig.total < *first_total) shrank = true;
                last_total = sig.total;
            }
            if (sig.more) {
                if (!*sig.more) break;
            } else if (sig.total) {
                if (read >= *sig.total) break;
            } else if (sig.pages) {
                if (page + 1 >= *sig.pages) break;
            } else if (recs.size() < plan.size) {
                break;
            }
        }
        if (pass == 1 || !shrank || !plan.reread_on_shrink || out.capped) break;
        out.reread = true;
    }
    return out;
}

bool stay_in_window(std::string_view checkin, std::string_view checkout, std::string_view from,
                    std::string_view to) {
    auto in = parse_date(checkin);
    auto out = parse_date(checkout);
    if (!in || !out) return true;
    if (auto f = parse_date(from); f && *out < *f) return false;
    if (auto t = parse_date(to); t && *in > *t) return false;
    return true;
}

bool holds_no_stay(const Json& record, const std::vector<NoStayRule>& rules) {
    for (const NoStayRule& rule : rules) {
        const Json* v = at_path(record, rule.path);
        if (!v || v->is_null()) continue;
        if (rule.values.empty()) {
            bool set = (v->is_boolean() && v->get<bool>()) ||
                       (v->is_number() && v->get<double>() != 0.0) ||
                       (v->is_string() && !v->get_ref<const std::string&>().empty());
            if (set) return true;
            continue;
        }
        if (!v->is_string()) continue;
        std::string text = text_lower(trim(v->get_ref<const std::string&>()));
        for (const std::string& word : rule.values)
            if (text == text_lower(word)) return true;
    }
    return false;
}

}  // namespace rr
