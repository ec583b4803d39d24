/* A few products for the demo chain; the full demo data set comes from the generator. */
insert into produtos (codigo, codigo_referencia, nome, tipo, classe, classe_id, filo, fabricante,
  fabricante_id, unidade, origem_produto, tabela, cst_icms, ipi, pis, cofins,
  veldra1, veldra2, veldra3, veldra4, veldra5, veldra6, quant1, estoque_atual, embalagem,
  custo_filial, custo_saida, despesa, cat, preco_fabrica, comissao, calc_auto, site)
values (1000101, 1000101, 'PNEU TRASEIRO 90/90-18 TRILHA', 'PNEU', 'PNEUS', 12, 'M', 'RODAFORTE',
  301, 'UN', 0, 'NR', '00', 0, 1.65, 7.6,
  289.90, 299.90, 309.90, 319.90, 279.90, 275.00, 4, 18, 1,
  151.20, 163.47, 12, 100, 140.00, 3, 'SIM', 'S');
insert into produtos (codigo, codigo_referencia, nome, tipo, classe, classe_id, filo, fabricante,
  fabricante_id, unidade, origem_produto, tabela, cst_icms, ipi, pis, cofins,
  veldra1, veldra2, veldra3, veldra4, veldra5, veldra6, quant1, estoque_atual, embalagem,
  custo_filial, custo_saida, despesa, cat, preco_fabrica, comissao, calc_auto, site)
values (1000202, 1000202, 'CAMARA DE AR ARO 18', 'CAMARA', 'CAMARAS', 13, 'M', 'RODAFORTE',
  301, 'UN', 0, 'NR', '00', 0, 1.65, 7.6,
  39.90, 41.90, 43.90, 45.90, 37.90, 36.90, 10, 64, 1,
  18.10, 19.90, 12, 100, 17.00, 2, 'SIM', 'N');
insert into produtos (codigo, codigo_referencia, nome, tipo, classe, classe_id, filo, fabricante,
  fabricante_id, unidade, origem_produto, tabela, cst_icms, ipi, pis, cofins,
  veldra1, veldra2, veldra3, veldra4, veldra5, veldra6, quant1, estoque_atual, embalagem,
  custo_filial, custo_saida, despesa, cat, preco_fabrica, comissao, calc_auto, site)
values (1000303, 1000303, 'OLEO MOTOR 4T 20W50 1L', 'OLEO', 'OLEOS E GRAXAS', 20, 'M', 'LUBRIVAX',
  410, 'UN', 0, 'NR', '60', 0, 1.65, 7.6,
  32.90, 33.90, 34.90, 35.90, 31.90, 30.90, 12, 120, 12,
  14.30, 15.80, 12, 100, 13.50, 3, 'SIM', 'S');
insert into produtos (codigo, codigo_referencia, nome, tipo, classe, classe_id, filo, fabricante,
  fabricante_id, unidade, origem_produto, tabela, cst_icms, ipi, pis, cofins,
  veldra1, veldra2, veldra3, veldra4, veldra5, veldra6, quant1, estoque_atual, embalagem,
  custo_filial, custo_saida, despesa, cat, preco_fabrica, comissao, calc_auto, site)
values (1000404, 1000404, 'BICICLETA ARO 29 21V ALUMINIO', 'BICICLETA', 'BICICLETAS', 1010, 'B',
  'PEDALUZ', 520, 'UN', 1, 'NR', '00', 0, 1.65, 7.6,
  1899.00, 1949.00, 1999.00, 2049.00, 1849.00, 1829.00, 1, 5, 1,
  1010.00, 1102.40, 12, 100, 950.00, 2, 'SIM', 'S');
insert into produtos (codigo, codigo_referencia, nome, tabela, classe, filo, veldra1, veldra2,
  veldra3, veldra4, quant1, quant2, quant3, quant4)
values (5000101, 1000101, 'PNEU TRASEIRO 90/90-18 TRILHA', '50', 'PNEUS', 'M',
  279.90, 289.90, 299.90, 309.90, 2, 4, 6, 8);
commit;
