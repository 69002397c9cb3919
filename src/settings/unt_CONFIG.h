#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class SpinEdit;

// The settings dialog: edits the six settings and ours for auto-print; closing it saves and
// applies them.
class TfrmConfiguracoes : public QDialog {
    Q_OBJECT
public:
    explicit TfrmConfiguracoes(QWidget* parent = nullptr);

    // Settings values into the controls.
    void fillFromSettings();

    QLabel* img_LOGO;
    QLabel* lb_SubLOGO;
    QLabel* Label1;
    SpinEdit* spEDT_Fila;
    SpinEdit* spEDT_Intervalo;
    QComboBox* cbHomologacao;
    QComboBox* cbExibeDetalhesPedidos;
    QLineEdit* edtChaveAPI;
    QLineEdit* edtURLApi;
    QLabel* lb_ImprimirAutomaticamente;
    QComboBox* cbImprimirAutomaticamente;

public slots:
    // Validates, stores and applies the values; throws ConversionError (the close is abandoned)
    // when a count field is not a whole number.
    void FormClose();

signals:
    // The close has applied the values (also when the file could not be written): the polling
    // that stopped while they changed may go on.
    void applied();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
};

extern TfrmConfiguracoes* frmConfiguracoes;
