#pragma once

#include <QString>

// The hub client's shared state: one text each, through which the hub operations take their inputs
// and leave their outputs. All empty at program start.
extern QString JsonRetorno;
extern QString ZoruIdAtual;
extern QString OrderIdAtual;
extern QString LimiteFeed;
extern QString TokenAtual;
extern QString UrlProducao;
extern QString ChaveProducao;
extern QString UrlHomologacao;
extern QString ChaveHomologacao;
extern QString MensagemCommit;
extern QString ConteudoCommit;
extern QString FaturaNumero, FaturaSerie, FaturaChave, FaturaPdf, FaturaXml;
extern QString RastreioCodigo, RastreioUrl, RastreioTransportadora, RastreioDataEnvio;

// One extra CA certificate file (PEM) to trust besides the system's store; empty for none.
extern QString CertificadoExtra;
