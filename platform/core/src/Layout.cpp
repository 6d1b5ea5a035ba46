// Forms as a screen reader meets them need what only the layout tells, since
// the stored forms carry no such link: the label that names an edit
// (CaptionRule) and the label that reads out a result (ReadoutRule). Both are
// description only: no focus, key, caption, place or painting changes.

#include "Layout.h"

#include "platform/Controls.h"

#include <algorithm>
#include <tuple>

namespace {

struct Laid {
  TControl* control;
  Rect box;  // in the client area's coordinates
};

// The length two ranges [a1, a2) and [b1, b2) share.
int overlap(int a1, int a2, int b1, int b2) { return std::min(a2, b2) - std::max(a1, b1); }

// CaptionRule: which label names which edit. A label captions an edit when it
// lies
//   - directly above the edit (its bottom edge at or above the edit's top
//     edge) and the two overlap horizontally, or
//   - directly to the left of the edit (its right edge at or left of the
//     edit's left edge) and the two overlap vertically,
// and no other edit or button lies in the strip between the two, where the
// label would caption that control instead. The distance is the gap between
// the facing edges. The nearest pairs are taken first, and each label
// captions at most one edit and each edit has at most one caption: so a label
// over two stacked edits names the upper one, and of two labels above an
// edit the lower one names it. Equal distances go to the edit, then the
// label, that comes first in stored order. Labels with an empty caption take
// no part.
//
// Why: this is how a person reads such a form, and how the forms this
// toolkit shows are laid out (a caption above or before its field, both
// centred or aligned on it). A label anywhere else (below, to the right, off
// to the side) is not taken for a caption.
void applyCaptionRule(const std::vector<Laid>& labels, const std::vector<Laid>& edits,
                      const std::vector<Laid>& blockers) {
  struct Candidate {
    int gap;
    std::size_t edit;
    std::size_t label;
  };
  std::vector<Candidate> candidates;
  for (std::size_t e = 0; e < edits.size(); ++e) {
    const Rect edit = edits[e].box;
    for (std::size_t l = 0; l < labels.size(); ++l) {
      const Rect label = labels[l].box;
      Rect strip;
      int gap = -1;
      const int across = overlap(label.Left(), label.Left() + label.Width(), edit.Left(), edit.Left() + edit.Width());
      const int down = overlap(label.Top(), label.Top() + label.Height(), edit.Top(), edit.Top() + edit.Height());
      if (label.Top() + label.Height() <= edit.Top() && across > 0) {
        gap = edit.Top() - (label.Top() + label.Height());
        strip = Rect(std::max(label.Left(), edit.Left()), label.Top() + label.Height(), across, gap);
      } else if (label.Left() + label.Width() <= edit.Left() && down > 0) {
        gap = edit.Left() - (label.Left() + label.Width());
        strip = Rect(label.Left() + label.Width(), std::max(label.Top(), edit.Top()), gap, down);
      }
      if (gap < 0) continue;
      const bool blocked = std::any_of(blockers.begin(), blockers.end(), [&](const Laid& other) {
        return other.control != edits[e].control && other.box.Intersects(strip);
      });
      if (!blocked) candidates.push_back({gap, e, l});
    }
  }
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return std::tie(a.gap, a.edit, a.label) < std::tie(b.gap, b.edit, b.label);
  });
  std::vector<bool> editTaken(edits.size(), false);
  std::vector<bool> labelTaken(labels.size(), false);
  for (const Candidate& c : candidates) {
    if (editTaken[c.edit] || labelTaken[c.label]) continue;
    editTaken[c.edit] = labelTaken[c.label] = true;
    static_cast<TLabel*>(labels[c.label].control)->SetCaptionFor(edits[c.edit].control);
  }
}

// ReadoutRule: a label that captions nothing and stands alone inside a bevel
// (it lies wholly within the bevel, and no other control reaches into the
// bevel) reads out a result: a sunken well holding one text is how these
// forms show an outcome, such as a verdict. Its role is a status display, the
// role screen readers look for to read a window's status, and each change of
// its caption is a change of its name. The caption a button's click sets (the
// outcome of a command) is announced as well, each time, even when it is the
// caption already shown; one set otherwise (the neutral caption editing
// brings back) is not.
void applyReadoutRule(const std::vector<Laid>& labels, const std::vector<Laid>& others,
                      const std::vector<Laid>& bevels) {
  for (const Laid& laid : labels) {
    auto* label = static_cast<TLabel*>(laid.control);
    if (label->CaptionFor()) continue;
    const bool alone = std::any_of(bevels.begin(), bevels.end(), [&](const Laid& bevel) {
      if (!bevel.box.Contains(laid.box)) return false;
      const auto reaches = [&](const Laid& other) {
        return other.control != laid.control && other.box.Intersects(bevel.box);
      };
      return std::none_of(labels.begin(), labels.end(), reaches) && std::none_of(others.begin(), others.end(), reaches);
    });
    label->SetReadout(alone);
  }
}

}  // namespace

void DescribeLayout(const std::vector<TControl*>& controls) {
  std::vector<Laid> labels, captions, edits, inputs, bevels;
  for (TControl* control : controls) {
    const Laid laid{control, control->BoundsRect()};
    if (auto* label = dynamic_cast<TLabel*>(control)) {
      labels.push_back(laid);
      if (!label->Caption().empty()) captions.push_back(laid);
    } else if (dynamic_cast<TEdit*>(control)) {
      edits.push_back(laid);
      inputs.push_back(laid);
    } else if (dynamic_cast<TButton*>(control)) {
      inputs.push_back(laid);
    } else if (dynamic_cast<TBevel*>(control)) {
      bevels.push_back(laid);
    }
  }
  applyCaptionRule(captions, edits, inputs);
  applyReadoutRule(labels, inputs, bevels);
}
