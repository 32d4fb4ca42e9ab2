#pragma once
// Runs a dialog modally, or, when tests asked for it (seams::setAutoCloseModals), returns
// at once as if it had been closed.

class QDialog;

int execModal(QDialog &dialog);
