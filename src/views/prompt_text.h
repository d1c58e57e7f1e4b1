// A box that starts with its caption as text ("Type Your Search"): while the text is still that caption,
// a click into the box or the keyboard focus selects it all, so what is typed replaces it.
#pragma once
#include <QObject>
#include <QString>
#include <functional>

class QLineEdit;

namespace tolvik {

class PromptText : public QObject {
    Q_OBJECT
  public:
    // Watches `edit` (and is owned by it); `prompt` gives the caption in the language in force.
    PromptText(QLineEdit* edit, std::function<QString()> prompt);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool showsPrompt() const;
    QLineEdit* edit_;
    std::function<QString()> prompt_;
};

}  // namespace tolvik
