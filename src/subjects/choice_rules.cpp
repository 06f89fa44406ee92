/*
 * Brings loosely shaped members of a raw record into uniform values: answer labels, exam session
 * numbers and option mappings. Answers and sessions share raw_pieces, which reduces a text, a list
 * or a number to one vector of strings before each caller filters it its own way. Options go
 * through raw_option_map first, and read_choice_options then looks them up one letter at a time.
 * No state is kept between calls, and a null pointer stands for an absent member.
 */
#include "subjects/choice_rules.h"

#include "base/record_text.h"
#include "base/text.h"

namespace zedo::subjects {

std::vector<std::string> split_choice_text(std::string_view text) {
    static const std::string_view separators[] = {",", "，", "；", ";"};
    std::vector<std::string> pieces;
    std::string current;
    const auto flush = [&] {
        auto trimmed = base::strip(current);
        if (!trimmed.empty()) {
            pieces.push_back(std::move(trimmed));
        }
        current.clear();
    };
    // Separators are compared as whole byte sequences, so the multi-byte full-width ones are
    // skipped in one step: "A，B" gives "A" and "B" with no stray bytes left over.
    for (std::size_t at = 0; at < text.size();) {
        bool split_here = false;
        for (const auto separator : separators) {
            if (text.substr(at, separator.size()) == separator) {
                flush();
                at += separator.size();
                split_here = true;
                break;
            }
        }
        if (!split_here) {
            current.push_back(text[at++]);
        }
    }
    // The last piece has no separator after it; without this call "A,B" would give only "A".
    flush();
    return pieces;
}

namespace {

std::vector<std::string> raw_pieces(const Value* raw) {
    std::vector<std::string> pieces;
    if (raw == nullptr) {
        return pieces;
    }
    if (raw->is_text()) {
        return split_choice_text(raw->as_text());
    }
    if (raw->is_sequence()) {
        // Entries of a list are not split again: the text "A,B" gives two pieces, the list entry
        // "A,B" stays one.
        for (const auto& item : raw->items()) {
            pieces.push_back(text_of(&item));
        }
    } else if (raw->is_number()) {
        pieces.push_back(text_of(raw));
    }
    return pieces;
}

} // namespace

Value answer_labels(const Value* raw) {
    Value labels = Value::list();
    // raw_pieces would turn a single number into a piece, which suits sessions but not labels, so
    // a number is turned away before it gets there.
    if (raw != nullptr && raw->is_number()) {
        return labels;
    }
    for (const auto& piece : raw_pieces(raw)) {
        auto label = base::to_upper(base::strip(piece));
        if (!label.empty()) {
            labels.append(Value(std::move(label)));
        }
    }
    return labels;
}

Value exam_session_list(const Value* raw, long long fallback) {
    Value sessions = Value::list();
    for (const auto& piece : raw_pieces(raw)) {
        if (const auto number = whole_number_of(Value(piece))) {
            sessions.append(Value(*number));
        }
    }
    // The fallback stands in only when no piece was a whole number; one readable session is enough
    // to leave it out.
    if (sessions.items().empty()) {
        sessions.append(Value(fallback));
    }
    return sessions;
}

Value raw_option_map(const Value& raw) {
    const Value* options = raw.is_map() ? raw.get("options") : nullptr;
    if (options == nullptr) {
        return Value::map();
    }
    if (options->is_map()) {
        return *options;
    }
    Value mapped = Value::map();
    if (options->is_sequence()) {
        for (const auto& entry : options->items()) {
            if (entry.is_map()) {
                mapped.as_map().set(Value(base::to_upper(member_text(entry, "label"))), entry.get("text") != nullptr
                                                                                         ? *entry.get("text")
                                                                                         : Value(""));
            }
        }
    }
    return mapped;
}

ChoiceOptions read_choice_options(const Value& raw, char first, char last, bool flat_keys) {
    const Value options = raw_option_map(raw);
    const Value* images = map_member(raw, "option_images");
    ChoiceOptions result;
    // The range is inclusive, and the letter arithmetic expects upper-case bounds: 'C' - 'A' + 'a'
    // is 'c', which makes the flat key "option_c".
    for (char letter = first; letter <= last; ++letter) {
        const std::string label(1, letter);
        const std::string lower(1, static_cast<char>(letter - 'A' + 'a'));
        const Value* text = options.get(label);
        // Only a label absent from the mapping falls back to the flat member. A label present with
        // an empty text keeps that empty text.
        if (text == nullptr && flat_keys) {
            text = raw.get("option_" + lower);
        }
        const Value* image = images != nullptr ? images->get(label) : nullptr;
        if (image == nullptr && flat_keys) {
            image = raw.get("option_" + lower + "_image");
        }
        const std::string text_value = text_of(text);
        const std::string image_value = text_of(image);
        // A label with neither text nor image leaves a gap rather than an empty option, so A and C
        // can come out without B.
        if (text_value.empty() && image_value.empty()) {
            continue;
        }
        result.options.as_map().set(Value(label), Value(text_value));
        if (!image_value.empty()) {
            result.option_images.as_map().set(Value(label), Value(image_value));
        }
    }
    return result;
}

Value empty_abcd_options() {
    Value options = Value::map();
    for (const char* label : {"A", "B", "C", "D"}) {
        options.as_map().set(Value(label), Value(""));
    }
    return options;
}

} // namespace zedo::subjects
