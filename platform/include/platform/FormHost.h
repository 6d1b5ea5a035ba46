#pragma once
// FormHost: what a form shows the pieces of the toolkit below it (controls,
// what screen readers are told) of itself, typed: its stored font, its
// caption and the page its controls live on. TForm implements it, and
// declares it with Q_INTERFACES(FormHost), so qobject_cast finds it.

#include "platform/Graphics.h"

#include <QObject>
#include <QString>
#include <QWidget>

class FormHost {
public:
  FormHost(const FormHost&) = delete;
  FormHost& operator=(const FormHost&) = delete;
  virtual ~FormHost() = default;

  // The form font as stored, which controls take while their ParentFont is on.
  virtual TFont StoredFont() const = 0;

  // The caption, exactly as given (the title bar shows it).
  virtual QString Caption() const = 0;

  // The page the controls live on, filling the window.
  virtual QWidget* ClientArea() const = 0;

  // The form that `widget` is, or is in: the one its window is; null when
  // that window is no form (a control made without a parent is a window of
  // its own).
  static FormHost* Of(const QWidget& widget);

protected:
  FormHost() = default;
};

Q_DECLARE_INTERFACE(FormHost, "io.github.quorrin.FormHost")

inline FormHost* FormHost::Of(const QWidget& widget) { return qobject_cast<FormHost*>(widget.window()); }
