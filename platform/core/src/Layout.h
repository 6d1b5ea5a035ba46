#pragma once
// What a loaded form's layout tells assistive technology: which label
// captions which edit, and which label reads out a result. Internal to the
// toolkit; TForm applies both once it is loaded.

#include <vector>

class TControl;

// The controls of a form in stored order: relates each edit to the label that
// captions it (TLabel::SetCaptionFor) and marks the labels that read out a
// result (TLabel::SetReadout). See Layout.cpp for the rules.
void DescribeLayout(const std::vector<TControl*>& controls);
