/*
 * Gives storage to texts that hubrules and hubtls read afresh on each call, so an assignment takes
 * effect at the next one.
 */
#include "hub/hub_state.h"

QString JsonRetorno;
QString ZoruIdAtual;
QString OrderIdAtual;
QString LimiteFeed;
QString TokenAtual;
QString UrlProducao;
QString ChaveProducao;
QString UrlHomologacao;
QString ChaveHomologacao;
QString MensagemCommit;
QString ConteudoCommit;
QString FaturaNumero, FaturaSerie, FaturaChave, FaturaPdf, FaturaXml;
QString RastreioCodigo, RastreioUrl, RastreioTransportadora, RastreioDataEnvio;
QString CertificadoExtra;
