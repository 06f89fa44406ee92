#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/value.h"
#include "mock_exam/controller_surface.h"
#include "mock_exam/paper_random.h"

// The pure side of the exam's entry screens: the hotspot test of the full-screen pictures, the admission
// number's cleaning, the briefing's click regions and texts, the help text's scroll bar, and the paper that
// the loading screen freezes before the candidate starts.
namespace zedo::mock_exam {

using base::Value;

/// Default admission number wherever none was entered.
inline constexpr const char* DEFAULT_ADMISSION_NO = "1163386350592016";

/// Whether a point of a picture shown at width × height lies in a box of the picture's base space (edges
/// included); false when any size is 0 or less.
bool screenshot_hit_test(double x, double y, double width, double height, const DesignBox& box, double base_width,
                         double base_height);

/// The admission number as typed, cleaned: its digits in the Unicode sense ("7", the full-width "７", "٢",
/// "²"), in order, at most `max_length`, each as its ASCII digit 0 to 9. The number names the candidate's folder
/// and marker files, so nothing else gets through.
std::string normalize_admission_no(const std::string& value, std::size_t max_length = 18);
/// Whether a text is a usable admission number: 1 to 18 ASCII digits and nothing else.
bool valid_admission_no(const std::string& value);

/// The briefing's action at a design point (1920×1080): "toggle_read", "start" (read) or "disabled_start"
/// (not read), "help", or empty.
std::string briefing_click_action(double x, double y, bool read);

/// (thumb offset, thumb length) of the help text's scroll bar.
std::pair<int, int> scrollbar_thumb_metrics(double scroll, double maximum, int track, int viewport, int content);
/// The scroll offset of a thumb whose top is at `thumb_top` of the track.
int scroll_from_thumb_top(double thumb_top, double maximum, int track, int thumb);

/// The candidate confirmation's values: name and account of the signed-in user.
struct CandidateView {
    std::string name;
    std::string account;
};
CandidateView build_candidate_view(const Value& user);

struct BriefingSection {
    std::string title;
    std::int64_t question_count = 0;
    double score = 0;
};
/// The briefing's figures: sections, length, total, and the remaining seconds of a continued exam.
struct BriefingView {
    std::vector<BriefingSection> sections;
    std::int64_t duration_minutes = 0;
    std::int64_t total_score = 0;
    bool is_resume = false;
    std::optional<std::int64_t> remaining_seconds;
};
BriefingView build_briefing_view(const Value& config, double now);
/// "%s：%s分" per section.
std::vector<std::string> briefing_section_lines(const Value& config);
/// The briefing screenshot's file name for the subject and the read state.
std::string briefing_screen_name(const std::string& subject_code, bool read);

/// Freezes the paper of a new or continued exam into the configuration before the candidate starts: subjects
/// 14 and 15 and subject 66 through the preparer of their kind (see exam_kinds.h; without one the kind is
/// refused before anything is drawn, subject 66 with "二级Python模拟考试暂未开放"); a catalogue subject checks
/// that its catalogue gives 40 choice and 6 operation items. Throws base::ValueError with the message shown to
/// the candidate; `config` is replaced only on success.
void prepare_entry_paper(Value& config, const std::string& subject_code, const PaperRandom& random = {});

} // namespace zedo::mock_exam
