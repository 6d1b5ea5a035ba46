/*
 * Builds the what() text once, prefixing resource and line only when line is above zero; 0 leaves
 * message alone.
 */
#include "platform/FormError.h"

EFormError::EFormError(const QString& resource, int line, const QString& message)
    : std::runtime_error(
          (line > 0 ? QStringLiteral("Form resource %1, line %2: %3").arg(resource, QString::number(line), message)
                    : message)
              .toStdString()),
      resource_(resource),
      line_(line) {}
