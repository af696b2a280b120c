// A small JSON reader for the tests: enough for the corpus files and the tool's own output.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace q7400::synop::test {

// A parsed value tagged by type; only the member that matches type carries data, and the rest keep
// their defaults. An object is a std::map, so its keys come out sorted, and a key that appears
// twice keeps only the last value parsed.
struct Json {
    enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
    bool b = false;
    double n = 0;
    std::string s;
    std::vector<Json> a;
    std::map<std::string, Json> o;

    // Returns a pointer into o, or nullptr when the key is absent. It can be called on any type,
    // because o is empty unless this is an object. The pointer stays valid only while this Json is
    // alive and unchanged.
    const Json* get(const std::string& k) const {
        auto it = o.find(k);
        return it == o.end() ? nullptr : &it->second;
    }
};

// A recursive-descent reader in which p_ is the one cursor shared by every helper. Each helper
// starts at p_ and leaves it just past what it consumed, so calls must follow the text in order.
class JsonParser {
public:
    // Only a reference is kept, so the text must outlive the parser. parseJson meets this by
    // parsing within the same expression.
    explicit JsonParser(const std::string& text) : t_(text) {}

    // Reads one value and then allows only whitespace after it. For example, "1 2" fails with
    // "trailing text at 2".
    Json parse() {
        Json v = value();
        ws();
        if (p_ != t_.size()) {
            fail("trailing text");
        }
        return v;
    }

private:
    // The message carries the byte offset p_ at which reading stopped.
    [[noreturn]] void fail(const char* what) const {
        throw std::runtime_error(std::string("JSON: ") + what + " at " + std::to_string(p_));
    }
    void ws() {
        while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\n' || t_[p_] == '\t' || t_[p_] == '\r')) {
            ++p_;
        }
    }
    // Matches a prefix and consumes it only on a match. For example, "trueX" consumes "true" and
    // then fails on the caller's next check.
    bool lit(const char* w) {
        const std::string s(w);
        if (t_.compare(p_, s.size(), s) == 0) {
            p_ += s.size();
            return true;
        }
        return false;
    }
    // Chooses the kind of value from the first non-space character; anything that is not a brace,
    // bracket, quote or keyword is read as a number.
    Json value() {
        ws();
        if (p_ >= t_.size()) {
            fail("unexpected end");
        }
        Json v;
        const char c = t_[p_];
        if (c == '{') {
            v.type = Json::Type::Object;
            ++p_;
            ws();
            if (t_[p_] == '}') {
                ++p_;
                return v;
            }
            for (;;) {
                ws();
                std::string k = str();
                ws();
                if (t_[p_++] != ':') {
                    fail("expected :");
                }
                // Assigning by key means a duplicate key replaces the earlier value instead of
                // failing.
                v.o[k] = value();
                ws();
                if (t_[p_] == ',') {
                    ++p_;
                } else if (t_[p_] == '}') {
                    ++p_;
                    return v;
                } else {
                    fail("expected , or }");
                }
            }
        }
        if (c == '[') {
            v.type = Json::Type::Array;
            ++p_;
            ws();
            if (t_[p_] == ']') {
                ++p_;
                return v;
            }
            for (;;) {
                v.a.push_back(value());
                ws();
                if (t_[p_] == ',') {
                    ++p_;
                } else if (t_[p_] == ']') {
                    ++p_;
                    return v;
                } else {
                    fail("expected , or ]");
                }
            }
        }
        if (c == '"') {
            v.type = Json::Type::String;
            v.s = str();
            return v;
        }
        if (lit("true")) {
            v.type = Json::Type::Bool;
            v.b = true;
            return v;
        }
        if (lit("false")) {
            v.type = Json::Type::Bool;
            return v;
        }
        if (lit("null")) {
            return v;
        }
        // A token that is not a number makes std::stod throw std::invalid_argument, not the
        // std::runtime_error raised by fail.
        std::size_t used = 0;
        v.type = Json::Type::Number;
        // At most 40 characters are offered, and used counts how many formed the number. For
        // example, "12.5,3" gives 12.5 with used 4, leaving p_ on the comma.
        v.n = std::stod(t_.substr(p_, 40), &used);
        p_ += used;
        return v;
    }
    // Strings are returned in UTF-8 as found; \uXXXX escapes below 0x100 become Latin-1 bytes.
    std::string str() {
        // The cursor must sit on the opening quote; the object branch of value relies on this
        // check to reject a key that is not a string.
        if (t_[p_] != '"') {
            fail("expected string");
        }
        ++p_;
        std::string out;
        while (p_ < t_.size() && t_[p_] != '"') {
            char c = t_[p_++];
            if (c == '\\') {
                const char e = t_[p_++];
                switch (e) {
                    case 'n':
                        out += '\n';
                        break;
                    case 't':
                        out += '\t';
                        break;
                    case 'r':
                        out += '\r';
                        break;
                    case 'b':
                        out += '\b';
                        break;
                    case 'f':
                        out += '\f';
                        break;
                    case 'u': {
                        // Exactly four hex digits are read. Each half of a surrogate pair is at
                        // least 0x100, so each half becomes its own '?'.
                        const unsigned long cp = std::stoul(t_.substr(p_, 4), nullptr, 16);
                        p_ += 4;
                        out += cp < 0x100 ? static_cast<char>(cp) : '?';
                        break;
                    }
                    default:
                        out += e;
                }
            } else {
                out += c;
            }
        }
        // Reaching the end of the text without a closing quote ends the loop here instead of
        // returning a partial string.
        if (p_ >= t_.size()) {
            fail("unterminated string");
        }
        ++p_;
        return out;
    }

    const std::string& t_;
    std::size_t p_ = 0;
};

// Reads a whole text in one call; it throws on malformed input, as described for the parser.
inline Json parseJson(const std::string& text) {
    return JsonParser(text).parse();
}

}  // namespace q7400::synop::test
