#pragma once
// What the toolkit tells assistive technology (screen readers) about its forms,
// through Qt's accessibility interfaces. Internal to the toolkit.

class FormHost;

// Installs the toolkit's accessible interfaces for forms, labels and the
// containers holding controls. Safe to call more than once; needs the
// QApplication, and must run before the first form is loaded so that no
// control is described by Qt's defaults first.
void InstallAccessibility();

// Called once a form is loaded and its controls, the children of its client
// area, have their final places: relates each edit to the label that
// captions it and marks the labels that read out a result. See
// Accessibility.cpp for the rules.
void DescribeForAccessibility(const FormHost& form);
