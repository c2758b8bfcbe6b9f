/* Test installation: placeholder chart script. */
var testChartScript = 3;
